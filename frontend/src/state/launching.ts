import type { Translate } from '../i18n';
import {
  defaultTerminals,
  errorText,
  type Config,
  type Editor,
  type LaunchPreset,
  type Project,
  type TerminalConfig,
  type TerminalPreset,
} from '../bridge';

// What launching a project resolves to: its preset, its editor and the terminal to run in.
// The board and the quick-open palette both launch, so this is shared state, not either's.

export function defaultPreset(project: Project): LaunchPreset | undefined {
  if (!project.defaultPresetId) return undefined;
  return project.presets.find((p) => p.id === project.defaultPresetId);
}

export function runnablePresets(project: Project): LaunchPreset[] {
  return project.presets.filter((p) => p.command.trim() !== '');
}

export function projectEditor(config: Config, project: Project): Editor | undefined {
  const id = project.editorId || config.defaultEditorId;
  return id ? config.editors.find((e) => e.id === id) : undefined;
}

export function launchTerminal(config: Config, windows: boolean): TerminalConfig {
  const legacy = config.terminal;
  let candidates: TerminalPreset[] =
    windows || config.terminals.length === 0 ? defaultTerminals(windows) : config.terminals;
  if (
    !windows &&
    config.terminals.length === 0 &&
    legacy.kind === 'custom' &&
    legacy.command.trim() !== ''
  ) {
    candidates = [
      { id: 'legacy-terminal', name: '自定义终端', kind: legacy.kind, command: legacy.command },
      ...candidates,
    ];
  }
  const chosen =
    candidates.find((c) => c.id === config.defaultTerminalId) ??
    candidates.find((c) => c.kind === legacy.kind && c.command === legacy.command) ??
    candidates[0];
  return chosen ? { kind: chosen.kind, command: chosen.command } : { kind: legacy.kind, command: legacy.command };
}

// The launcher reports a terminal that would not open with a fixed Chinese lead ("无法打开终端: "
// and the reason); the message around it is in the interface language, so the lead must be too.
const TERMINAL_LEAD = '无法打开终端: ';

export function launchErrorText(error: unknown, t: Translate): string {
  const text = errorText(error);
  if (!text.startsWith(TERMINAL_LEAD)) return text;
  return t('terminalWouldNotOpen', { reason: text.slice(TERMINAL_LEAD.length) });
}
