import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ActivityEntry, Config } from '../bridge';
import { AppStateProvider, createAppStore, notify, type AppStore } from '../state';
import { currentMessages, dismissMessage } from '../state/toast';
import ActivityDialog from './ActivityDialog';
import { created, englishConfig, fakeShell, project, snapshotOf } from './shell.test-helper';

afterEach(() => {
  act(() => currentMessages().forEach((m) => dismissMessage(m.id)));
  delete window.mirol;
});

const messages = () => currentMessages().map((m) => `${m.type}: ${m.text}`);

// A journal of two agent changes over a configuration holding both projects.
function journal(handlers: Record<string, (...args: unknown[]) => unknown> = {}) {
  let config: Config = englishConfig([project('shop'), project('blog')]);
  let revision = 'r1';
  let entries: ActivityEntry[] = [created('blog', { time: '2027-01-02T18:43:00Z' }), created('shop')];
  const shell = fakeShell({
    load_config: () => snapshotOf(config, revision),
    list_activity: () => ({ entries }),
    ...handlers,
  });
  const setConfig = (next: Config, nextRevision: string) => {
    config = next;
    revision = nextRevision;
  };
  const setEntries = (next: ActivityEntry[]) => (entries = next);
  return { shell, setConfig, setEntries, entries: () => entries };
}

function show() {
  const store = createAppStore(notify);
  const onClosed = vi.fn();
  render(
    <AppStateProvider store={store}>
      <ActivityDialog onClosed={onClosed} />
    </AppStateProvider>,
  );
  return { store, onClosed };
}

const entryRow = (id: string) => screen.getByTestId('activity-list').querySelector<HTMLElement>(`[data-entry-id="${id}"]`)!;

describe('ActivityDialog', () => {
  it('lists the groups with headings, newest first, and closes on Escape', async () => {
    journal();
    const user = userEvent.setup();
    const { onClosed } = show();
    const list = await screen.findByRole('list', { name: 'Agent activity' });
    const groups = within(list).getAllByTestId('activity-group');
    expect(groups.map((g) => within(g).getByRole('heading').textContent)).toEqual([
      expect.stringContaining('Claude Code2.1.0'),
      expect.stringContaining('Claude Code2.1.0'),
    ]);
    expect(screen.getAllByTestId('activity-summary').map((s) => s.textContent)).toEqual([
      'Claude Code created project blog',
      'Claude Code created project shop',
    ]);
    await user.keyboard('{Escape}');
    expect(onClosed).toHaveBeenCalled();
  });

  it('undoes from the keyboard: the snapshot becomes the state, a message says so, the entry reads as undone', async () => {
    const { shell, setConfig, setEntries, entries } = journal();
    const afterUndo = englishConfig([project('shop')]);
    let undone = false;
    // What the page held when it reloaded after the undo: the undo's own answer, already.
    let heldAtReload: string[] | null = null;
    let store: AppStore | null = null;
    const load = shell.handlers.load_config!;
    shell.handlers.load_config = () => {
      if (undone) heldAtReload ??= store!.config.projects.map((p) => p.id);
      return load();
    };
    shell.handlers.undo_activity = (id) => {
      setConfig(afterUndo, 'r2');
      setEntries(entries().map((e) => (e.id === id ? { ...e, undone: true } : e)));
      undone = true;
      return { ok: true, snapshot: snapshotOf(afterUndo, 'r2') };
    };
    const user = userEvent.setup();
    store = show().store;
    // A loaded machine runs the whole suite at once: the waits allow for it.
    await screen.findByTestId('activity-list', {}, { timeout: 5000 });
    await waitFor(() => expect(store.revision).toBe('r1'), { timeout: 5000 });
    // The view takes the focus once it has opened, and its entries come after the list: a Tab
    // before both starts from elsewhere.
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole('dialog')), { timeout: 5000 });
    await screen.findByRole('button', { name: 'Undo: Claude Code created project blog' }, { timeout: 5000 });

    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Undo: Claude Code created project blog' }));
    await user.keyboard('{Enter}');

    await waitFor(() => expect(within(entryRow('e-blog')).getByTestId('activity-undone').textContent).toBe('Undone'), {
      timeout: 5000,
    });
    expect(shell.calls('undo_activity')).toEqual([['e-blog']]);
    expect(store.revision).toBe('r2');
    expect(heldAtReload).toEqual(['shop']);
    expect(store.config.projects.map((p) => p.id)).toEqual(['shop']);
    expect(messages()).toEqual(['success: Undone: Claude Code created project blog']);
    expect(within(entryRow('e-blog')).queryByRole('button')).toBeNull();
    // The focus stays in the list, on the row whose Undo went away.
    await waitFor(() => expect(document.activeElement).toBe(entryRow('e-blog')));
  });

  it('names the records that changed since when the undo is refused, and leaves the state alone', async () => {
    const { shell } = journal({
      undo_activity: () => ({
        ok: false,
        conflicts: [
          { kind: 'project', id: 'shop', name: 'shop' },
          { kind: 'category', id: 'c1', name: 'Work' },
        ],
      }),
    });
    const user = userEvent.setup();
    const { store } = show();
    await screen.findByTestId('activity-list');
    await user.click(within(entryRow('e-shop')).getByTestId('activity-undo'));

    const refusal = await within(entryRow('e-shop')).findByRole('alert');
    expect(refusal.textContent).toBe('Cannot undo: project "shop", category "Work" were changed since');
    expect(store.config.projects).toHaveLength(2);
    expect(messages()).toEqual([]);
    // The list is read again, and the entry still offers its undo.
    expect(shell.calls('list_activity')).toHaveLength(2);
    expect(within(entryRow('e-shop')).getByTestId('activity-undo')).toBeTruthy();
  });

  it('reports a failed undo in its own words', async () => {
    journal({
      undo_activity: () => {
        throw new Error('configuration store is closed');
      },
    });
    const user = userEvent.setup();
    show();
    await screen.findByTestId('activity-list');
    await user.click(within(entryRow('e-shop')).getByTestId('activity-undo'));
    await waitFor(() => expect(messages()).toEqual(['error: Undo failed: configuration store is closed']));
  });

  it('adds entries that arrive while it is open, and says so when the journal cannot be read', async () => {
    const { shell } = journal({
      list_activity: () => {
        throw new Error('journal unreadable');
      },
    });
    show();
    expect((await screen.findByTestId('activity-error')).textContent).toContain('Failed to read the activity: journal unreadable');
    act(() => shell.emit('mirol-activity', created('new')));
    expect(screen.getAllByTestId('activity-summary').map((s) => s.textContent)).toEqual(['Claude Code created project new']);
  });
});
