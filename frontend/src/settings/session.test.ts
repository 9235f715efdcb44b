import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { interfaceDefaults, type Config, type Snapshot } from '../bridge';
import type { UpdateOptions } from '../state';
import { SAVE_DELAY_MS, SettingsSession } from './session';

const CONFLICT = 'configuration revision conflict';

// A back end with one stored configuration and a revision counter, like the real store.
function fakeBackend(config: Config) {
  let stored: Snapshot = { config, revision: 'r0' };
  let counter = 0;
  const saves: { config: Config; expected: string }[] = [];
  const pending: (() => void)[] = [];
  let hold = false;
  const updateConfig = vi.fn(async (next: Config, options: UpdateOptions) => {
    saves.push({ config: structuredClone(next), expected: options.expected ?? '' });
    if (hold) await new Promise<void>((resolve) => pending.push(resolve));
    if (options.expected !== stored.revision) throw new Error(CONFLICT);
    stored = { config: structuredClone(next), revision: `r${++counter}` };
    return stored;
  });
  return {
    updateConfig,
    saves,
    get stored() {
      return stored;
    },
    // An agent's change: a new revision the dialog has not seen.
    changeElsewhere(change: (config: Config) => Config = (c) => c) {
      stored = { config: change(structuredClone(stored.config)), revision: `r${++counter}` };
    },
    holdSaves(on: boolean) {
      hold = on;
    },
    release() {
      pending.splice(0).forEach((resolve) => resolve());
    },
  };
}

function open(config: Config = interfaceDefaults(false)) {
  const backend = fakeBackend(config);
  const session = new SettingsSession({ updateConfig: backend.updateConfig, windows: false }, backend.stored);
  return { backend, session };
}

const setColor = (session: SettingsSession, themeColor: string) =>
  session.edit((d) => ({ ...d, appearance: { ...d.appearance, themeColor } }));

describe('automatic save', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('waits for a quiet quarter second and makes one save of quick edits', async () => {
    const { backend, session } = open();
    await vi.advanceTimersByTimeAsync(1000);
    expect(backend.saves).toHaveLength(0); // opening is no change
    setColor(session, 'red');
    await vi.advanceTimersByTimeAsync(100);
    setColor(session, 'green');
    await vi.advanceTimersByTimeAsync(100);
    setColor(session, 'pink');
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS - 1);
    expect(backend.saves).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(backend.saves).toHaveLength(1);
    expect(backend.saves[0].config.appearance.themeColor).toBe('pink');
    expect(backend.saves[0].expected).toBe('r0');
  });

  it('saves an edit made right before closing, and only then finishes closing', async () => {
    const { backend, session } = open();
    setColor(session, 'violet');
    let closed = false;
    const closing = session.close().then(() => (closed = true));
    await session.close(); // asking again joins the same close
    await closing;
    expect(closed).toBe(true);
    expect(backend.saves).toHaveLength(1);
    expect(backend.stored.config.appearance.themeColor).toBe('violet');
    await vi.advanceTimersByTimeAsync(1000);
    expect(backend.saves).toHaveLength(1);
  });

  it('picks up edits made while a save is on its way in the next save', async () => {
    const { backend, session } = open();
    setColor(session, 'red');
    backend.holdSaves(true);
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(backend.saves).toHaveLength(1);
    session.edit((d) => ({ ...d, defaultEditorId: 'code' }));
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(backend.saves).toHaveLength(1); // the second waits for the first
    backend.holdSaves(false);
    backend.release();
    await vi.advanceTimersByTimeAsync(0);
    expect(backend.saves).toHaveLength(2);
    // The second is checked against the first one's revision and sends only its own change.
    expect(backend.saves[1].expected).toBe('r1');
    expect(backend.stored.config.defaultEditorId).toBe('code');
    expect(backend.stored.config.appearance.themeColor).toBe('red');
  });

  it('after a change elsewhere keeps the drafts and fails every save until reopened', async () => {
    const { backend, session } = open();
    backend.changeElsewhere();
    const storedBefore = backend.stored;
    setColor(session, 'red');
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    setColor(session, 'lime');
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    await session.close();
    expect(backend.saves.map((s) => s.expected)).toEqual(['r0', 'r0', 'r0']);
    expect(backend.stored).toBe(storedBefore);
    expect(session.drafts.appearance.themeColor).toBe('lime');

    const reopened = new SettingsSession({ updateConfig: backend.updateConfig, windows: false }, backend.stored);
    setColor(reopened, 'lime');
    await reopened.close();
    expect(backend.stored.config.appearance.themeColor).toBe('lime');
  });

  it('sends the stored appearance with only the theme colour replaced', async () => {
    const config = interfaceDefaults(false);
    config.appearance = { themeColor: 'indigo', interfaceFont: 'geist', colorMode: 'dark', language: 'en' };
    const { backend, session } = open(config);
    setColor(session, '#123456');
    await session.close();
    expect(backend.saves[0].config.appearance).toEqual({
      themeColor: '#123456',
      interfaceFont: 'geist',
      colorMode: 'dark',
      language: 'en',
    });
    expect(Object.keys(backend.saves[0].config).sort()).toEqual(Object.keys(config).sort());
  });

  it('sends the default terminal and the legacy terminal with a terminal change', async () => {
    const { backend, session } = open();
    session.edit((d) => ({
      ...d,
      terminals: [{ id: 't1', name: 'kitty', kind: 'custom', command: '/usr/bin/kitty' }, ...d.terminals],
      defaultTerminalId: 't1',
    }));
    await session.close();
    const saved = backend.saves[0].config;
    expect(saved.defaultTerminalId).toBe('t1');
    expect(saved.terminal).toEqual({ kind: 'custom', command: '/usr/bin/kitty' });
    expect(saved.terminals.map((t) => t.id)).toEqual(['t1', 'system']);
  });

  it('an edit back to the saved state sends nothing', async () => {
    const { backend, session } = open();
    setColor(session, 'red');
    setColor(session, 'blue');
    await session.close();
    expect(backend.saves).toHaveLength(0);
  });
});

describe('a save after a change made elsewhere', () => {
  // The store's part: run again after a conflict, with the newest configuration at hand.
  function openRebasing(config: Config = interfaceDefaults(false)) {
    const backend = fakeBackend(config);
    const rebasing = async <T,>(attempt: (round: number) => Promise<T>): Promise<T> => {
      for (let round = 0; ; round++) {
        try {
          return await attempt(round);
        } catch (error) {
          if (round >= 4 || !String(error).includes(CONFLICT)) throw error;
        }
      }
    };
    const session = new SettingsSession(
      { updateConfig: backend.updateConfig, windows: false, rebasing, current: () => backend.stored },
      backend.stored,
    );
    return { backend, session };
  }
  const withTheme = (themeColor: string) => (c: Config) => ({ ...c, appearance: { ...c.appearance, themeColor } });

  it('goes through when the fields it changed were not changed there, keeping both', async () => {
    const { backend, session } = openRebasing();
    backend.changeElsewhere((c) => ({ ...c, categories: [...c.categories, { id: 'agent', name: 'Agent' }] }));
    setColor(session, 'pink');
    expect(await session.flush()).toBe(true);
    expect(backend.stored.config.appearance.themeColor).toBe('pink');
    expect(backend.stored.config.categories.map((c) => c.id)).toContain('agent');
    expect(session.getClash()).toBeNull();
  });

  it.each([
    ['keeps mine', new Set<never>(), 'pink'],
    ['takes theirs', new Set(['themeColor' as const]), 'red'],
  ])('offers a choice for a field changed on both sides and %s', async (_, takeTheirs, expected) => {
    const { backend, session } = openRebasing();
    backend.changeElsewhere(withTheme('red'));
    setColor(session, 'pink');
    expect(await session.flush()).toBe(false);
    expect(session.getClash()?.clashes).toEqual([{ field: 'themeColor', mine: 'pink', theirs: 'red' }]);
    expect(backend.stored.config.appearance.themeColor).toBe('red');
    expect(await session.close()).toBe(false); // the choice keeps the dialog open
    expect(await session.resolve(takeTheirs)).toBe(true);
    expect(backend.stored.config.appearance.themeColor).toBe(expected);
    expect(session.drafts.appearance.themeColor).toBe(expected);
    expect(await session.close()).toBe(true);
  });

  it('closes without saving when the person discards their changes instead of choosing', async () => {
    const { backend, session } = openRebasing();
    backend.changeElsewhere(withTheme('red'));
    setColor(session, 'pink');
    expect(await session.flush()).toBe(false);
    const savesBefore = backend.saves.length;
    session.discardChanges();
    expect(session.getClash()).toBeNull();
    expect(await session.close()).toBe(true);
    setColor(session, 'lime'); // the session is over: nothing more is taken or saved
    await session.flush();
    expect(backend.saves).toHaveLength(savesBefore);
    expect(backend.stored.config.appearance.themeColor).toBe('red');
  });

  it('never sends an import on the old revision while a clash waits for a choice', async () => {
    const { backend, session } = openRebasing();
    const choose = vi.fn(async () => '/home/ann/mirol-config.json');
    const work = vi.fn(async () => true);
    backend.changeElsewhere(withTheme('red'));
    setColor(session, 'pink');
    // The clash arises from the save that the import makes first.
    expect(await session.runImport(choose, work)).toBe('clash-pending');
    expect(work).not.toHaveBeenCalled();
    expect(session.getBusy()).toBe('idle');
    // With the clash still waiting, the file is not even asked for.
    choose.mockClear();
    expect(await session.runImport(choose, work)).toBe('clash-pending');
    expect(choose).not.toHaveBeenCalled();
    expect(work).not.toHaveBeenCalled();
    // Once chosen, the import goes out on the revision of the save that settled it.
    expect(await session.resolve(new Set())).toBe(true);
    expect(await session.runImport(choose, work)).toBe('ran');
    expect(work).toHaveBeenCalledWith('/home/ann/mirol-config.json', backend.stored.revision);
  });
});
