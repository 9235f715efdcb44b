import type { Appearance, Config, Snapshot } from '../bridge';
import type { UpdateOptions } from '../state';
import { initialDrafts, partialConfig, type Drafts } from './drafts';

export const SAVE_DELAY_MS = 250;

// While an import or the closing save runs, the dialog takes no edits and cannot be dismissed:
// an edit then would be saved against a revision that is about to change, or not at all.
export type SessionBusy = 'idle' | 'importing' | 'closing';

export interface SessionDeps {
  updateConfig: (config: Config, options: UpdateOptions) => Promise<Snapshot>;
  windows: boolean;
}

// One opening of the settings dialog: its drafts and the saves that follow them. Saves run one
// after another; each one compares the drafts with what the previous one left as saved, so
// edits made while a save is on its way go out with the next. Every save carries the revision
// the dialog opened with (or got from its own last save), so a configuration changed elsewhere
// is never overwritten: after such a conflict every save fails until the dialog is reopened.
export class SettingsSession {
  private current: Drafts;
  private baseline: Drafts;
  private snapshot: Snapshot;
  private savedAppearance: Appearance;
  private queue: Promise<boolean> = Promise.resolve(true);
  private timer: ReturnType<typeof setTimeout> | null = null;
  private closing: Promise<void> | null = null;
  private busyState: SessionBusy = 'idle';
  private listeners = new Set<() => void>();
  private readonly deps: SessionDeps;

  constructor(deps: SessionDeps, opened: Snapshot) {
    this.deps = deps;
    this.snapshot = opened;
    this.savedAppearance = { ...opened.config.appearance };
    this.current = initialDrafts(opened.config, deps.windows);
    this.baseline = this.current;
  }

  get drafts(): Drafts {
    return this.current;
  }

  // The revision the next save and an import are checked against.
  get revision(): string {
    return this.snapshot.revision;
  }

  getDrafts = (): Drafts => this.current;

  getBusy = (): SessionBusy => this.busyState;

  private setBusy(busy: SessionBusy) {
    if (this.busyState === busy) return;
    this.busyState = busy;
    this.notify();
  }

  private notify() {
    for (const listener of this.listeners) listener();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  edit(change: (drafts: Drafts) => Drafts) {
    if (this.closing || this.busyState !== 'idle') return;
    const next = change(this.current);
    if (next === this.current) return;
    this.current = next;
    this.notify();
    this.restartTimer();
  }

  private restartTimer() {
    this.cancelTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.enqueue();
    }, SAVE_DELAY_MS);
  }

  private cancelTimer() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private enqueue(): Promise<boolean> {
    this.queue = this.queue.then(() => this.save());
    return this.queue;
  }

  private async save(): Promise<boolean> {
    const drafts = this.current;
    const partial = partialConfig(drafts, this.baseline, this.savedAppearance, this.deps.windows);
    if (Object.keys(partial).length === 0) return true;
    try {
      const saved = await this.deps.updateConfig(
        { ...this.snapshot.config, ...partial },
        { expected: this.snapshot.revision, silent: true },
      );
      this.snapshot = saved;
      this.savedAppearance = { ...saved.config.appearance };
      this.baseline = drafts;
      return true;
    } catch {
      // The application state has already told the user why; the same difference is tried
      // again by the next save.
      return false;
    }
  }

  // Saves what is pending now, without waiting for the timer.
  flush(): Promise<boolean> {
    this.cancelTimer();
    return this.enqueue();
  }

  // Runs once however often the dialog is asked to close; resolves when the last save is done,
  // whether it succeeded or not.
  close(): Promise<void> {
    if (!this.closing) {
      this.setBusy('closing');
      this.closing = this.flush().then(() => undefined);
    }
    return this.closing;
  }

  // Runs one import at a time, busy from the choice of the file on (a second click while the
  // chooser is open does nothing). Pending edits are saved before `work` gets the file and the
  // revision to check against; it answers true when the import replaced the configuration,
  // which ends the session. Otherwise the dialog takes edits again.
  async runImport(
    choose: () => Promise<string | null>,
    work: (source: string, revision: string) => Promise<boolean>,
  ): Promise<void> {
    if (this.busyState !== 'idle' || this.closing) return;
    this.setBusy('importing');
    let replaced = false;
    try {
      const source = await choose();
      if (source === null) return;
      await this.flush();
      replaced = await work(source, this.revision);
    } finally {
      if (replaced) this.discard();
      else this.setBusy('idle');
    }
  }

  // Ends the session without a further save (after an import replaced the configuration).
  discard() {
    this.cancelTimer();
    if (!this.closing) this.closing = Promise.resolve();
  }
}
