// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { interfaceDefaults, type Config, type Project, type Snapshot } from '../../bridge';
import { readProject } from '../../bridge/defaults';
import { makeTranslator } from '../../i18n';
import { notify } from '../../state';
import { deleteCategory } from './deleteCategory';
import { toggleColorMode } from './toggleColorMode';

const t = makeTranslator('en-US');

function boardWith(projects: Array<Pick<Project, 'id' | 'categoryId'>>): Config {
  const config = interfaceDefaults(false);
  config.categories = [
    { id: 'c1', name: 'Work' },
    { id: 'c2', name: 'Play' },
  ];
  config.projects = projects.map((p) => readProject({ ...p, title: p.id }));
  return config;
}

afterEach(() => vi.restoreAllMocks());

describe('deleteCategory', () => {
  it('removes the category and its undo puts it back at its place with its projects', async () => {
    const config = boardWith([{ id: 'a', categoryId: 'c2' }, { id: 'b', categoryId: 'c1' }]);
    const success = vi.spyOn(notify, 'success').mockImplementation(() => {});
    const remove = vi.fn(async () => {});
    const restore = vi.fn(async () => {});
    await deleteCategory('c2', { config, store: { restore }, categories: { remove }, t });

    expect(remove).toHaveBeenCalledWith('c2');
    const [message, action] = success.mock.calls[0]!;
    expect(message).toContain('Play');
    action!.run();
    const [change, restored] = restore.mock.calls[0] as unknown as [(c: Config) => Config, string];
    expect(restored).toContain('Play');
    // Restored into the configuration as it is after the delete.
    const after = {
      ...config,
      categories: [config.categories[0]!],
      projects: config.projects.map((p) => ({ ...p, categoryId: p.categoryId === 'c2' ? null : p.categoryId })),
    };
    const back = change(after);
    expect(back.categories.map((c) => c.id)).toEqual(['c1', 'c2']);
    expect(back.projects.map((p) => [p.id, p.categoryId])).toEqual([['a', 'c2'], ['b', 'c1']]);
  });

  it('passes a failed delete on and offers no undo', async () => {
    const success = vi.spyOn(notify, 'success').mockImplementation(() => {});
    const remove = vi.fn(async () => {
      throw new Error('refused');
    });
    const deps = { config: boardWith([]), store: { restore: vi.fn() }, categories: { remove }, t };
    await expect(deleteCategory('c1', deps)).rejects.toThrow('refused');
    expect(success).not.toHaveBeenCalled();
  });
});

describe('toggleColorMode', () => {
  it('flips the mode over the newest configuration on every try, silently', async () => {
    const store = { config: boardWith([]), rebasing: vi.fn(), updateConfig: vi.fn(async () => ({}) as Snapshot) };
    store.rebasing.mockImplementation(async (attempt: (round: number) => Promise<unknown>) => {
      await attempt(0);
      // An agent renamed a category before the second try.
      store.config = { ...store.config, categories: [{ id: 'c1', name: 'Renamed' }] };
      return attempt(1);
    });
    await toggleColorMode(store, false);
    const sent = store.updateConfig.mock.calls.map((call) => call as unknown as [Config, object]);
    expect(sent.map(([c]) => c.appearance.colorMode)).toEqual(['dark', 'dark']);
    expect(sent[1]![0].categories).toEqual([{ id: 'c1', name: 'Renamed' }]);
    expect(sent[0]![1]).toEqual({ silent: true, quietConflict: true });
  });

  it('swallows a failure the store has already reported', async () => {
    const rebasing = vi.fn(async () => Promise.reject(new Error('gone')));
    const store = { config: boardWith([]), rebasing, updateConfig: vi.fn() };
    await expect(toggleColorMode(store, true)).resolves.toBeUndefined();
  });
});
