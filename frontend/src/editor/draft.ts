import { defaultLaunchPreset, newId, type Config, type LaunchPreset, type Project } from '../bridge';
import type { MessageKey } from '../i18n';
import { iconColorName, type IconCatalog, type IconEntry } from '../icons';
import { findNamedColor, isCustomColor } from '../theme/colors';

export const FALLBACK_ICON = 'bot';
export const FALLBACK_ICON_COLOR = '#1288e8';
export const PRESET_NAME_LIMIT = 20;

export function newProjectDraft(windows: boolean): Project {
  const preset: LaunchPreset = { id: newId(), ...defaultLaunchPreset(windows) };
  return {
    id: newId(),
    title: '',
    description: '',
    path: '',
    url: '',
    icon: FALLBACK_ICON,
    iconColor: 'blue',
    editorId: null,
    // A new project starts without a category whatever view the board shows.
    categoryId: null,
    presets: [preset],
    defaultPresetId: preset.id,
  };
}

export function editDraft(project: Project): Project {
  return { ...project, presets: project.presets.map((p) => ({ ...p })) };
}

export function initialCustomColor(project: Project | null): string {
  return project && isCustomColor(project.iconColor) ? project.iconColor : FALLBACK_ICON_COLOR;
}

// The editor's preview has no title seed: a missing glyph shows the fallback icon.
export function previewIcon(catalog: IconCatalog | null, icon: string | null): IconEntry | undefined {
  if (!catalog) return undefined;
  const wanted = icon === 'audio' ? 'audio-lines' : icon;
  return (wanted ? catalog.byValue.get(wanted) : undefined) ?? catalog.byValue.get(FALLBACK_ICON) ?? catalog.entries[0];
}

export function previewColor(iconColor: string | null): string {
  if (isCustomColor(iconColor)) return iconColor;
  const name = iconColorName(iconColor);
  return name ? findNamedColor(name)!.hex : FALLBACK_ICON_COLOR;
}

// The colour the custom picker starts from when the project has a named colour.
export function workingColor(iconColor: string | null, remembered: string): string {
  if (isCustomColor(iconColor)) return iconColor;
  const name = iconColorName(iconColor);
  return name ? findNamedColor(name)!.hex : remembered;
}

export function filterIcons(catalog: IconCatalog, filter: string): IconEntry[] {
  const needle = filter.trim().toLowerCase();
  if (needle === '') return catalog.entries;
  return catalog.entries.filter((e) => e.label.toLowerCase().includes(needle) || e.value.toLowerCase().includes(needle));
}

// Presets.

export function addPreset(draft: Project): Project {
  const empty = draft.presets.length === 0;
  const preset: LaunchPreset = { id: newId(), name: empty ? 'Start' : '', command: '' };
  return {
    ...draft,
    presets: [...draft.presets, preset],
    defaultPresetId: draft.defaultPresetId ?? (empty ? preset.id : null),
  };
}

export function deletePreset(draft: Project, id: string): Project {
  const presets = draft.presets.filter((p) => p.id !== id);
  const defaultPresetId = draft.defaultPresetId === id ? (presets[0]?.id ?? null) : draft.defaultPresetId;
  return { ...draft, presets, defaultPresetId };
}

export function starPrimary(draft: Project): Project {
  const primary = draft.presets[0];
  return primary ? { ...draft, defaultPresetId: primary.id } : draft;
}

export function changePreset(draft: Project, id: string, change: Partial<Omit<LaunchPreset, 'id'>>): Project {
  return { ...draft, presets: draft.presets.map((p) => (p.id === id ? { ...p, ...change } : p)) };
}

const blank = (text: string) => text.trim() === '';

// Save.

export function validateDraft(draft: Project, stored: Project | null): MessageKey | null {
  if (blank(draft.title)) return 'projectTitleRequired';
  if (blank(draft.path)) return 'projectPathRequired';
  const unchanged = (p: LaunchPreset) =>
    stored?.presets.some((s) => s.id === p.id && s.name === p.name && s.command === p.command) ?? false;
  const unnamed = draft.presets
    .slice(1)
    .some((p) => blank(p.name) && !blank(p.command) && !unchanged(p));
  return unnamed ? 'presetNameRequired' : null;
}

// The primary preset and every stored one are kept whatever they hold; a new row left
// entirely blank is dropped.
export function keptPresets(draft: Project, stored: Project | null): LaunchPreset[] {
  const storedIds = new Set(stored?.presets.map((p) => p.id) ?? []);
  return draft.presets.filter(
    (p, index) => index === 0 || storedIds.has(p.id) || !blank(p.name) || !blank(p.command),
  );
}

export function projectToSave(draft: Project, stored: Project | null): Project {
  return { ...draft, presets: keptPresets(draft, stored) };
}

// Labels of the choice lists.

export function missingCategory(config: Config, draft: Project): string | null {
  const id = draft.categoryId;
  return id && !config.categories.some((c) => c.id === id) ? id : null;
}

export function missingEditor(config: Config, draft: Project): string | null {
  const id = draft.editorId;
  return id && !config.editors.some((e) => e.id === id) ? id : null;
}

export function globalEditorName(config: Config): string {
  const editor = config.editors.find((e) => e.id === config.defaultEditorId);
  return editor?.name ?? '';
}
