import type { ActivityChange, ActivityEntry, ActivityRecordRef, ActivitySource } from '../bridge';
import type { Translate } from '../i18n';

// Entries come from the journal file and from events; a field that is missing or of the wrong
// type reads as empty rather than breaking the view.

type Loose = Record<string, unknown>;

const asObject = (value: unknown): Loose | null =>
  value && typeof value === 'object' && !Array.isArray(value) ? (value as Loose) : null;
const asText = (value: unknown): string => (typeof value === 'string' ? value : '');
const asKind = (value: unknown): ActivityChange['kind'] => (value === 'category' ? 'category' : 'project');

function readSource(value: unknown): ActivitySource {
  return value === 'cli' || value === 'window' ? value : 'mcp';
}

function readChange(raw: unknown): ActivityChange {
  const r = asObject(raw) ?? {};
  return { kind: asKind(r.kind), id: asText(r.id), name: asText(r.name), before: asObject(r.before), after: asObject(r.after) };
}

export function readEntry(raw: unknown): ActivityEntry {
  const r = asObject(raw) ?? {};
  const client = asObject(r.client) ?? {};
  return {
    id: asText(r.id),
    time: asText(r.time),
    client: { name: asText(client.name), version: asText(client.version) },
    source: readSource(r.source),
    tool: asText(r.tool),
    changes: Array.isArray(r.changes) ? r.changes.map(readChange) : [],
    undone: r.undone === true,
  };
}

export function readEntries(raw: unknown): ActivityEntry[] {
  const list = asObject(raw)?.entries;
  return Array.isArray(list) ? list.map(readEntry).filter((e) => e.id !== '') : [];
}

export function readConflicts(raw: unknown): ActivityRecordRef[] {
  if (!Array.isArray(raw)) return [];
  return raw.map((item) => {
    const r = asObject(item) ?? {};
    return { kind: asKind(r.kind), id: asText(r.id), name: asText(r.name) };
  });
}

export const isAgentEntry = (entry: ActivityEntry) => entry.source !== 'window';

// An undo made in the window cannot itself be undone here; neither can what was undone already.
export const canUndo = (entry: ActivityEntry) => !entry.undone && entry.tool !== 'undo' && entry.changes.length > 0;

// Who made a change, as a summary line and a group heading name it.
export function actorName(entry: ActivityEntry, t: Translate): string {
  if (entry.source === 'cli') return t('activityCommandLine');
  if (entry.source === 'window') return t('activityYou');
  return entry.client.name.trim() || t('activityUnknownClient');
}

// A category's name as the board shows it, or null when it no longer exists.
export type CategoryName = (id: string) => string | null;

function recordName(change: ActivityChange): string {
  if (change.name) return change.name;
  for (const side of [change.after, change.before]) {
    const name = asText(side?.title) || asText(side?.name);
    if (name) return name;
  }
  return change.id;
}

// What happened to a record follows from its two sides, so a command-line verb reads as the
// tool that made the same change would.
function projectSummary(change: ActivityChange, tool: string, who: string, t: Translate, categoryName: CategoryName) {
  const name = recordName(change);
  if (!change.before) return t('activityCreatedProject', { who, name });
  if (!change.after) return t('activityDeletedProject', { who, name });
  if (tool !== 'move_project_to_category' && !onlyCategoryMoved(change.before, change.after)) {
    return t('activityUpdatedProject', { who, name });
  }
  const target = asText(change.after.categoryId);
  if (!target) return t('activityMovedProjectOut', { who, name });
  return t('activityMovedProject', { who, name, category: categoryName(target) ?? target });
}

function onlyCategoryMoved(before: Loose, after: Loose): boolean {
  const keys = new Set([...Object.keys(before), ...Object.keys(after)]);
  let moved = false;
  for (const key of keys) {
    const same = JSON.stringify(before[key] ?? null) === JSON.stringify(after[key] ?? null);
    if (key === 'categoryId') moved = !same;
    else if (!same) return false;
  }
  return moved;
}

function categorySummary(change: ActivityChange, who: string, t: Translate) {
  const name = recordName(change);
  if (!change.before) return t('activityCreatedCategory', { who, name });
  if (!change.after) return t('activityDeletedCategory', { who, name });
  const old = asText(change.before.name) || name;
  return t('activityRenamedCategory', { who, old, name: asText(change.after.name) || name });
}

// The record an entry is about: the one of the kind its tool names (a deleted category also
// touches the projects it held), else the first.
function mainChange(entry: ActivityEntry): ActivityChange | undefined {
  const kind = entry.tool.endsWith('_category') ? 'category' : 'project';
  return entry.changes.find((c) => c.kind === kind) ?? entry.changes[0];
}

function recordLabel(change: ActivityChange, t: Translate): string {
  const key = change.kind === 'category' ? 'activityRecordCategory' : 'activityRecordProject';
  return t(key, { name: recordName(change) });
}

// One line, in the interface language, that says who did what.
export function summarize(entry: ActivityEntry, t: Translate, categoryName: CategoryName = () => null): string {
  const who = actorName(entry, t);
  const main = mainChange(entry);
  if (!main) return t('activityUsedTool', { who, tool: entry.tool });
  const line =
    entry.tool === 'undo'
      ? t('activityUndidChange', { who, record: recordLabel(main, t) })
      : main.kind === 'category'
        ? categorySummary(main, who, t)
        : projectSummary(main, entry.tool, who, t, categoryName);
  const count = entry.changes.length;
  return count > 1 ? t('activityRecordCount', { summary: line, count }) : line;
}

// Why an undo was refused, naming every record that changed since.
export function conflictMessage(conflicts: ActivityRecordRef[], t: Translate): string {
  if (conflicts.length === 0) return t('activityConflictUnnamed');
  const records = conflicts
    .map((c) => t(c.kind === 'category' ? 'activityConflictCategory' : 'activityConflictProject', { name: c.name || c.id }))
    .join(t('activityListSeparator'));
  return t(conflicts.length > 1 ? 'activityConflictMany' : 'activityConflictOne', { records });
}

export interface ActivityGroup {
  key: string;
  source: ActivitySource;
  client: ActivityEntry['client'];
  // The group's minute, as the first of its entries gives it.
  time: string;
  entries: ActivityEntry[];
}

// "2027-01-02T18:42:07.5Z" -> "2027-01-02T18:42"; a time that does not parse groups on its own.
function minuteOf(time: string): string {
  const ms = Date.parse(time);
  return Number.isNaN(ms) ? `?${time}` : new Date(ms).toISOString().slice(0, 16);
}

// Neighbouring entries of one client within one minute share a heading; the list's order
// (newest first) is kept, so a client that comes back later gets a heading of its own.
export function groupEntries(entries: ActivityEntry[]): ActivityGroup[] {
  const groups: ActivityGroup[] = [];
  for (const entry of entries) {
    const client = `${entry.source}\u0000${entry.client.name}\u0000${entry.client.version}`;
    const key = `${client}\u0000${minuteOf(entry.time)}`;
    const last = groups[groups.length - 1];
    if (last && last.key === key) {
      last.entries.push(entry);
    } else {
      groups.push({ key, source: entry.source, client: entry.client, time: entry.time, entries: [entry] });
    }
  }
  // Keys must be unique for the list; a client's later return repeats its key.
  const seen = new Map<string, number>();
  for (const group of groups) {
    const n = seen.get(group.key) ?? 0;
    seen.set(group.key, n + 1);
    if (n > 0) group.key = `${group.key}\u0000${n}`;
  }
  return groups;
}

// The group's time: hours and minutes today, with the date on other days.
export function groupTime(time: string, language: string, now = new Date()): string {
  const date = new Date(time);
  if (Number.isNaN(date.getTime())) return time;
  const sameDay = date.toDateString() === now.toDateString();
  const options: Intl.DateTimeFormatOptions = sameDay
    ? { hour: 'numeric', minute: '2-digit' }
    : { year: 'numeric', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' };
  return date.toLocaleString(language, options);
}

// Adds an entry that arrived as an event unless the list already holds it.
export function withEntry(entries: ActivityEntry[], entry: ActivityEntry): ActivityEntry[] {
  return entries.some((e) => e.id === entry.id) ? entries : [entry, ...entries];
}

// Category names for move summaries: as the board shows them, else as the journal last named
// them (the category may be gone by now), else the id.
export function categoryNamer(
  categories: { id: string; name: string }[],
  entries: ActivityEntry[],
  display: (category: { id: string; name: string }) => string,
): CategoryName {
  return (id) => {
    const current = categories.find((c) => c.id === id);
    if (current) return display(current);
    for (const entry of entries) {
      const named = entry.changes.find((c) => c.kind === 'category' && c.id === id && c.name);
      if (named) return named.name;
    }
    return null;
  };
}
