import type { Appearance, Config, Snapshot } from '../bridge';
import { mergeSettings, type Clash, type SettingsField, type UpdateOptions } from '../state';
import { initialDrafts, partialConfig, type Drafts } from './drafts';

export const SAVE_DELAY_MS = 250;

// While an import or the closing save runs, the dialog takes no edits and cannot be dismissed:
// an edit then would be saved against a revision that is about to change, or not at all.
export type SessionBusy = 'idle' | 'importing' | 'closing';

export interface SessionDeps {
  updateConfig: (config: Config, options: UpdateOptions) => Promise<Snapshot>;
  windows: boolean;
  // Runs a save again after a revision conflict (the store has reloaded by then), and the
  // newest configuration to lay it over. Without them a conflict simply fails the save.
  rebasing?: <T>(attempt: (round: number) => Promise<T>) => Promise<T>;
  current?: () => Snapshot;
}

// Whether an import went its way (done, failed, given up in the chooser, or a second click
// while one runs), or was not sent because a clash waits for the person's choice.
export type ImportRun = 'ran' | 'clash-pending';

// Fields the person changed that were changed differently elsewhere, waiting for a choice.
export interface SettingsClash {
  clashes: Clash<SettingsField>[];
  now: Snapshot;
}

class Clashed extends Error {}

// One opening of the settings dialog: its drafts and the saves that follow them. Saves run one
// after another; each one compares the drafts with what the previous one left as saved, so
// edits made while a save is on its way go out with the next. Every save carries the revision
// the dialog opened with (or got from its own last save), so a configuration changed elsewhere
// is never overwritten. After a conflict the save is laid over the newest configuration: the
// fields this dialog changed go through where nobody else changed them, and fields changed on
// both sides wait for the person's choice.
export class SettingsSession {
  private current: Drafts;
  private baseline: Drafts;
  private snapshot: Snapshot;
  private savedAppearance: Appearance;
  private queue: Promise<boolean> = Promise.resolve(true);
  private timer: ReturnType<typeof setTimeout> | null = null;
  private closing: Promise<void> | null = null;
  // Set when the session ends without a further save; nothing is sent after that.
  private ended = false;
  private busyState: SessionBusy = 'idle';
  private clash: SettingsClash | null = null;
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

  getClash = (): SettingsClash | null => this.clash;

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
    if (this.ended) return true;
    const drafts = this.current;
    const partial = partialConfig(drafts, this.baseline, this.savedAppearance, this.deps.windows);
    if (Object.keys(partial).length === 0) return true;
    let mine: Config = { ...this.snapshot.config, ...partial };
    const rebasing = this.deps.rebasing ?? ((attempt) => attempt(0));
    try {
      const saved = await rebasing(async (round) => {
        if (round > 0 && this.deps.current) {
          const now = this.deps.current();
          const merged = mergeSettings(this.snapshot.config, mine, now.config);
          if (merged.clashes.length > 0) throw new Clashed();
          this.snapshot = now;
          mine = merged.config;
        }
        return this.deps.updateConfig(mine, {
          expected: this.snapshot.revision,
          silent: true,
          quietConflict: this.deps.current !== undefined,
        });
      });
      this.snapshot = saved;
      this.savedAppearance = { ...saved.config.appearance };
      this.baseline = drafts;
      this.setClash(null);
      return true;
    } catch (error) {
      if (error instanceof Clashed && this.deps.current) {
        const now = this.deps.current();
        this.setClash({ clashes: mergeSettings(this.snapshot.config, mine, now.config).clashes, now });
      }
      // Otherwise the application state has already told the user why; the same difference
      // is tried again by the next save.
      return false;
    }
  }

  private setClash(clash: SettingsClash | null) {
    if (clash === this.clash) return;
    this.clash = clash;
    this.notify();
  }

  // The person's choice: fields taken from elsewhere replace the drafts; the others stay and
  // are saved on the newest configuration.
  resolve(takeTheirs: ReadonlySet<SettingsField>): Promise<boolean> {
    const clash = this.clash;
    if (!clash) return Promise.resolve(true);
    const theirs = initialDrafts(clash.now.config, this.deps.windows);
    this.snapshot = clash.now;
    this.savedAppearance = { ...clash.now.config.appearance };
    this.baseline = theirs;
    let next = this.current;
    for (const field of takeTheirs) next = takeDraftField(next, theirs, field);
    this.current = next;
    this.clash = null;
    this.notify();
    return this.flush();
  }

  // Saves what is pending now, without waiting for the timer.
  flush(): Promise<boolean> {
    this.cancelTimer();
    return this.enqueue();
  }

  // Runs once however often the dialog is asked to close; resolves when the last save is done,
  // whether it succeeded or not.
  // A save that ends in a clash keeps the dialog open (answering false) so the person can
  // choose; any other outcome closes it.
  close(): Promise<boolean> {
    if (!this.closing) {
      this.setBusy('closing');
      this.closing = this.flush().then(() => {
        if (!this.clash) return;
        this.closing = null;
        this.setBusy('idle');
      });
    }
    return this.closing.then(() => this.closing !== null);
  }

  // The person's other answer to a clash: the dialog closes with nothing more saved. What
  // earlier saves stored stays; the other side's values stay where they clashed.
  discardChanges() {
    this.setClash(null);
    this.discard();
  }

  // Runs one import at a time, busy from the choice of the file on (a second click while the
  // chooser is open does nothing). Pending edits are saved before `work` gets the file and the
  // revision to check against; it answers true when the import replaced the configuration,
  // which ends the session. Otherwise the dialog takes edits again. While a clash waits for the
  // person's choice (or that save meets one) the import is not sent: its revision would be one
  // the configuration has already left.
  async runImport(
    choose: () => Promise<string | null>,
    work: (source: string, revision: string) => Promise<boolean>,
  ): Promise<ImportRun> {
    if (this.busyState !== 'idle' || this.closing) return 'ran';
    if (this.clash) return 'clash-pending';
    this.setBusy('importing');
    let replaced = false;
    try {
      const source = await choose();
      if (source === null) return 'ran';
      await this.flush();
      if (this.clash) return 'clash-pending';
      replaced = await work(source, this.revision);
      return 'ran';
    } finally {
      if (replaced) this.discard();
      else this.setBusy('idle');
    }
  }

  // Ends the session without a further save (after an import replaced the configuration).
  discard() {
    this.ended = true;
    this.cancelTimer();
    if (!this.closing) this.closing = Promise.resolve();
  }
}

function takeDraftField(drafts: Drafts, theirs: Drafts, field: SettingsField): Drafts {
  switch (field) {
    case 'editors':
    case 'defaultEditorId':
    case 'terminals':
    case 'defaultTerminalId':
      return { ...drafts, [field]: theirs[field] };
    default:
      return { ...drafts, appearance: { ...drafts.appearance, [field]: theirs.appearance[field] } };
  }
}
