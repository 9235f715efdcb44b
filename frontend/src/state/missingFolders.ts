import { useCallback, useSyncExternalStore } from 'react';
import { dispatch, isDesktop } from '../bridge';

type Check = (paths: string[]) => Promise<string[]>;
type Schedule = (run: () => void) => void;

// Paths asked about in one call: enough for every card on a large screen and the palette's rows.
const BATCH = 200;
// How often the folders on screen are looked at again while the window is shown.
const REFRESH_EVERY_MS = 5000;

// Which project folders no longer exist, asked of the back end only for the paths that are on
// screen (the cards and rows drawn, the palette's rows), each once, in one call per batch of
// newly shown paths, and again when the window gains the focus (the user may have been in a
// file manager), and every few seconds while the window is shown (a folder removed from a
// terminal beside it). Drawing never waits: an unknown path counts as present until its answer
// comes.
export class MissingFolders {
  private missing = new Set<string>();
  private known = new Set<string>();
  private watchers = new Map<string, Set<() => void>>();
  private queued = new Set<string>();
  private scheduled = false;

  constructor(
    private readonly check: Check,
    private readonly schedule: Schedule = (run) => setTimeout(run, 16),
  ) {}

  isMissing = (path: string): boolean => this.missing.has(path);

  watch(path: string, listener: () => void): () => void {
    let set = this.watchers.get(path);
    if (!set) this.watchers.set(path, (set = new Set()));
    set.add(listener);
    if (!this.known.has(path)) this.enqueue(path);
    return () => {
      set.delete(listener);
      if (set.size === 0) this.watchers.delete(path);
    };
  }

  // Refreshes every `every` milliseconds while shown() holds; returns the way to stop.
  refreshWhileShown(every: number, shown: () => boolean): () => void {
    const timer = setInterval(() => {
      if (shown() && this.watchers.size > 0) this.refresh();
    }, every);
    return () => clearInterval(timer);
  }

  // Forgets every answer and asks again for the paths on screen.
  refresh = () => {
    this.known.clear();
    for (const path of this.watchers.keys()) this.enqueue(path);
  };

  private enqueue(path: string) {
    this.queued.add(path);
    if (this.scheduled) return;
    this.scheduled = true;
    this.schedule(() => void this.flush());
  }

  private async flush() {
    this.scheduled = false;
    // Paths scrolled away before their turn are not asked about.
    const paths = [...this.queued].filter((path) => this.watchers.has(path));
    this.queued.clear();
    for (let i = 0; i < paths.length; i += BATCH) {
      const batch = paths.slice(i, i + BATCH);
      let gone: string[];
      try {
        gone = await this.check(batch);
      } catch {
        continue;  // unknown stays "present"; the next focus asks again
      }
      const goneSet = new Set(gone);
      for (const path of batch) {
        this.known.add(path);
        const was = this.missing.has(path);
        const is = goneSet.has(path);
        if (was === is) continue;
        if (is) this.missing.add(path);
        else this.missing.delete(path);
        this.watchers.get(path)?.forEach((listener) => listener());
      }
    }
  }
}

let shared: MissingFolders | null = null;

function sharedChecker(): MissingFolders {
  if (!shared) {
    shared = new MissingFolders((paths) => dispatch('missing_folders', { paths }));
    window.addEventListener('focus', shared.refresh);
    shared.refreshWhileShown(REFRESH_EVERY_MS, () => document.visibilityState === 'visible');
  }
  return shared;
}

// Whether the folder at path is known to be missing. Outside the desktop app nothing is asked.
export function useFolderMissing(path: string): boolean {
  const desktop = isDesktop();
  const subscribe = useCallback(
    (listener: () => void) => (desktop ? sharedChecker().watch(path, listener) : () => {}),
    [desktop, path],
  );
  const snapshot = useCallback(() => desktop && sharedChecker().isMissing(path), [desktop, path]);
  return useSyncExternalStore(subscribe, snapshot);
}
