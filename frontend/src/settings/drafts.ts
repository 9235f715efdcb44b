import {
  type Appearance,
  type Config,
  type Editor,
  type FontFamily,
  type Terminal,
  type TerminalPreset,
} from '../bridge';
import { normalizeAppearance } from '../ui/theme';
import { deriveTerminals, effectiveDefaultTerminal, legacyTerminalOf } from './lists';

// What the dialog edits; everything else of the configuration stays as it was at opening.
export interface Drafts {
  editors: Editor[];
  defaultEditorId: string | null;
  terminals: TerminalPreset[];
  defaultTerminalId: string | null;
  appearance: Appearance;
}

export function initialDrafts(config: Config, windows: boolean): Drafts {
  // Suggested editors are not part of the list until the user adds one.
  const editors = config.editors;
  const terminals = deriveTerminals(config, windows);
  return {
    editors,
    defaultEditorId: config.defaultEditorId ?? editors[0]?.id ?? null,
    terminals: terminals.terminals,
    defaultTerminalId: terminals.defaultId,
    appearance: normalizeAppearance(config.appearance),
  };
}

export type PartialConfig = Partial<
  Pick<Config, 'editors' | 'defaultEditorId' | 'terminals' | 'defaultTerminalId' | 'terminal' | 'appearance'>
>;

const appearanceKeys = ['themeColor', 'interfaceFont', 'colorMode', 'language'] as const;

function terminalFields(drafts: Drafts, windows: boolean): { defaultTerminalId: string; terminal: Terminal } {
  const entry = effectiveDefaultTerminal(
    { terminals: drafts.terminals, defaultId: drafts.defaultTerminalId },
    windows,
  );
  return { defaultTerminalId: entry.id, terminal: legacyTerminalOf(entry) };
}

// Only what differs from the last save is sent. The stored appearance keeps the form of every
// field the user did not touch (a stored "geist" stays "geist", not the stack it stands for).
export function partialConfig(
  drafts: Drafts,
  baseline: Drafts,
  savedAppearance: Appearance,
  windows: boolean,
): PartialConfig {
  const partial: PartialConfig = {};
  if (JSON.stringify(drafts.editors) !== JSON.stringify(baseline.editors)) partial.editors = drafts.editors;
  if (drafts.defaultEditorId !== baseline.defaultEditorId) partial.defaultEditorId = drafts.defaultEditorId;
  if (
    JSON.stringify(drafts.terminals) !== JSON.stringify(baseline.terminals) ||
    drafts.defaultTerminalId !== baseline.defaultTerminalId
  ) {
    partial.terminals = drafts.terminals;
    Object.assign(partial, terminalFields(drafts, windows));
  }
  const changed = appearanceKeys.filter((key) => drafts.appearance[key] !== baseline.appearance[key]);
  if (changed.length > 0) {
    const appearance = { ...savedAppearance };
    for (const key of changed) appearance[key] = drafts.appearance[key];
    partial.appearance = appearance;
  }
  return partial;
}

// The configuration as the next save would store it, for the size shown on the backup tab.
export function configWithDrafts(config: Config, drafts: Drafts, windows: boolean): Config {
  return {
    ...config,
    editors: drafts.editors,
    defaultEditorId: drafts.defaultEditorId,
    terminals: drafts.terminals,
    ...terminalFields(drafts, windows),
    appearance: drafts.appearance,
  };
}

export function byteLength(text: string): number {
  return new TextEncoder().encode(text).length;
}

export function formatSize(bytes: number): { value: string; unit: string } {
  if (bytes < 1024) return { value: String(bytes), unit: 'B' };
  if (bytes < 1024 * 1024) return { value: (bytes / 1024).toFixed(1), unit: 'KB' };
  return { value: (bytes / (1024 * 1024)).toFixed(1), unit: 'MB' };
}

const chineseCollator = new Intl.Collator('zh-CN');

export function sortFamilies(families: FontFamily[]): FontFamily[] {
  return families
    .filter((f) => typeof f.family === 'string' && f.family.trim() !== '')
    .map((f) => ({ family: f.family, aliases: Array.isArray(f.aliases) ? f.aliases : [] }))
    .sort((a, b) => chineseCollator.compare(a.family, b.family));
}
