import type { Category, ScanOptions } from '../bridge';
import type { Translate } from '../i18n';
import type { ImportOutcome } from './importDiscovered';
import { DEFAULT_DEPTH, DEFAULT_SKIPPED, clampDepth, parseSkippedNames } from './logic';
import type { ScanState } from './useRepositoryScan';

// What the person sets up before a scan: the folders to search, the one being typed, how deep
// to look and which folder names to pass over.
export interface ScanForm {
  roots: string[];
  typed: string;
  depth: number;
  skipped: string;
}

export function initialScanForm(): ScanForm {
  return { roots: [], typed: '', depth: DEFAULT_DEPTH, skipped: DEFAULT_SKIPPED.join(', ') };
}

export function addRoot(form: ScanForm, path: string): ScanForm {
  const trimmed = path.trim();
  if (trimmed === '' || form.roots.includes(trimmed)) return form;
  return { ...form, roots: [...form.roots, trimmed] };
}

export function removeRoot(form: ScanForm, root: string): ScanForm {
  return { ...form, roots: form.roots.filter((r) => r !== root) };
}

// The typed folder joins the list, and the field is emptied for the next one.
export function commitTyped(form: ScanForm): ScanForm {
  return { ...addRoot(form, form.typed), typed: '' };
}

export function canScan(form: ScanForm): boolean {
  return form.roots.length > 0 || form.typed.trim() !== '';
}

export interface ScanRequest {
  roots: string[];
  options: ScanOptions;
}

// A scan searches the listed folders and the one still being typed, which joins the list; with
// no folder at all there is nothing to ask for.
export function scanRequest(form: ScanForm): { form: ScanForm; request: ScanRequest | null } {
  const next = form.typed.trim() !== '' ? commitTyped(form) : form;
  if (next.roots.length === 0) return { form: next, request: null };
  const options = { maxDepth: clampDepth(next.depth), skippedNames: parseSkippedNames(next.skipped) };
  return { form: next, request: { roots: next.roots, options } };
}

export function toggleKey(set: ReadonlySet<string>, key: string): Set<string> {
  const next = new Set(set);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  return next;
}

// New projects join the board's current category, unless it is gone; one deleted while the
// dialog is open (by an agent, say) leaves the folders uncategorised.
export function knownCategory(id: string | null, categories: readonly Category[]): string {
  return id !== null && categories.some((c) => c.id === id) ? id : '';
}

// One line on the scan: its counts while it runs and after, or why it failed.
export function scanLine(state: ScanState, t: Translate): string {
  if (state.error) return t('discoverScanFailed', { error: state.error });
  if (!state.running && state.seen === 0) return '';
  return [
    t('discoverProgress', { seen: state.seen, found: state.found }),
    state.unreadable > 0 ? t('discoverUnreadable', { count: state.unreadable }) : '',
    state.stopped ? t('discoverScanStopped') : '',
  ]
    .filter(Boolean)
    .join(' · ');
}

// What the dialog says after an import that did not close it.
export function importNotice(outcome: Exclude<ImportOutcome, { kind: 'done' }>, t: Translate): string {
  return outcome.kind === 'conflict' ? t('discoverConflict') : t('importProjectsFailed', { error: outcome.error });
}
