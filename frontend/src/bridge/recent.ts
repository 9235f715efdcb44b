// The recently launched projects, most recent first. The desktop app keeps them in a state file
// of its own; the browser preview keeps the same list in local storage.

export const RECENT_LAUNCHES_LIMIT = 50;
export const PREVIEW_RECENT_KEY = 'mirol-go:recent-launches';

// The list after one more launch of id: moved to the front, duplicates dropped, capped.
export function withLaunch(recent: readonly string[], id: string, limit = RECENT_LAUNCHES_LIMIT): string[] {
  if (id === '') return recent.slice(0, limit);
  return [id, ...recent.filter((other) => other !== id)].slice(0, limit);
}

// Whatever was stored, as a clean list: anything unreadable is an empty history.
export function parseRecent(text: string | null | undefined): string[] {
  if (text == null) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const ids = value.filter((id): id is string => typeof id === 'string' && id !== '');
  return [...new Set(ids)].slice(0, RECENT_LAUNCHES_LIMIT);
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function loadPreviewRecent(): string[] {
  return parseRecent(storage()?.getItem(PREVIEW_RECENT_KEY));
}

export function recordPreviewLaunch(id: string): string[] {
  const next = withLaunch(loadPreviewRecent(), id);
  try {
    storage()?.setItem(PREVIEW_RECENT_KEY, JSON.stringify(next));
  } catch {
    // A full or refused storage keeps the old history; launching is unaffected.
  }
  return next;
}
