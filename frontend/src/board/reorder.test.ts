import { notify } from '../state';
import { makeTranslator } from '../i18n';
// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { interfaceDefaults, type Config, type Project } from '../bridge';
import { categoryActions } from './useCategoryActions';
import { reorderCategories, reorderVisibleProjects } from '../state';

const project = (id: string, categoryId: string | null = null): Project => ({
  id,
  title: id,
  description: '',
  path: `/p/${id}`,
  url: '',
  icon: null,
  iconColor: null,
  editorId: null,
  categoryId,
  presets: [],
  defaultPresetId: null,
});
const ids = (list: { id: string }[]) => list.map((x) => x.id);

describe('project reorder among the shown projects', () => {
  const three = ['P1', 'P2', 'P3'].map((id) => project(id));
  it.each([
    ['first onto third', 'P1', 'P3', ['P2', 'P3', 'P1']],
    ['third onto first', 'P3', 'P1', ['P3', 'P1', 'P2']],
    ['second onto third', 'P2', 'P3', ['P1', 'P3', 'P2']],
    ['onto itself', 'P2', 'P2', ['P1', 'P2', 'P3']],
  ])('%s', (_, active, target, expected) => {
    expect(ids(reorderVisibleProjects(three, ['P1', 'P2', 'P3'], active, target))).toEqual(expected);
  });

  it('leaves hidden projects where they were (a search hides X1 and X2)', () => {
    const all = ['P1', 'X1', 'P2', 'X2', 'P3'].map((id) => project(id));
    expect(ids(reorderVisibleProjects(all, ['P1', 'P2', 'P3'], 'P1', 'P3'))).toEqual(['P2', 'X1', 'P3', 'X2', 'P1']);
    expect(ids(reorderVisibleProjects(all, ['P1', 'P2', 'P3'], 'P3', 'P1'))).toEqual(['P3', 'X1', 'P1', 'X2', 'P2']);
  });
});

describe('category reorder', () => {
  const cats = ['A', 'B', 'C', 'D'].map((id) => ({ id, name: id }));
  it.each([
    ['A', 'C', ['B', 'C', 'A', 'D']],
    ['D', 'B', ['A', 'D', 'B', 'C']],
    ['B', 'B', ['A', 'B', 'C', 'D']],
  ])('%s onto %s', (active, target, expected) => {
    expect(ids(reorderCategories(cats, active, target))).toEqual(expected);
  });
});

describe('board changes', () => {
  function store(desktop: boolean) {
    const config: Config = { ...interfaceDefaults(false), projects: [project('P1', 'category-1'), project('P2')] };
    const s = {
      config,
      revision: 'r7',
      t: makeTranslator('zh-CN'),
      rebasing: <T,>(attempt: (round: number) => Promise<T>) => attempt(0),
      projectAction: vi.fn().mockResolvedValue(undefined),
      updateConfig: vi.fn().mockResolvedValue({ config, revision: 'web-preview' }),
    };
    return { s, actions: categoryActions(s, () => desktop) };
  }

  it('asks the desktop back end, silently for drops, with the current revision for a reorder', async () => {
    const { s, actions } = store(true);
    await actions.moveProject('P1', null);
    await actions.reorderCategories('category-2', 'category-1');
    await actions.reorderProjects(() => ['P1', 'P2'], 'P1', 'P2');
    await actions.create('c9', 'Tools');
    expect(s.projectAction.mock.calls).toEqual([
      ['move_project', { id: 'P1', categoryId: null }, true],
      ['reorder_categories', { active: 'category-2', target: 'category-1' }, true],
      ['reorder_projects', { expected: 'r7', visible: ['P1', 'P2'], active: 'P1', target: 'P2' }, true, { quietConflict: true }],
      ['create_category', { id: 'c9', name: 'Tools' }, '已创建分类 Tools'],
    ]);
    expect(s.updateConfig).not.toHaveBeenCalled();
  });

  it('sends nothing for a drop onto itself or a project that is not shown', async () => {
    const { s, actions } = store(true);
    await actions.reorderProjects(() => ['P1', 'P2'], 'P1', 'P1');
    await actions.reorderProjects(() => ['P1'], 'P1', 'P2');
    await actions.reorderCategories('category-1', 'category-1');
    expect(s.projectAction).not.toHaveBeenCalled();
  });

  it('edits and saves the stored copy in the web preview', async () => {
    const { s, actions } = store(false);
    await actions.reorderCategories('category-1', 'category-2');
    expect(ids(s.updateConfig.mock.calls[0][0].categories)).toEqual(['category-2', 'category-1']);
    expect(s.updateConfig.mock.calls[0][1]).toEqual({ silent: true });
    await actions.moveProject('P2', 'category-2');
    expect(s.updateConfig.mock.calls[1][0].projects[1].categoryId).toBe('category-2');
    await actions.remove('category-1');
    const afterDelete = s.updateConfig.mock.calls[2][0] as Config;
    expect(ids(afterDelete.categories)).toEqual(['category-2']);
    expect(afterDelete.projects[0].categoryId).toBeNull();
    // The board names the deleted category and offers Undo itself.
    expect(s.updateConfig.mock.calls[2][1]).toEqual({ silent: true });
  });

  describe('a project drop after a change made elsewhere', () => {
    function conflicted(afterConflict: (config: Config) => Config) {
      const { s, actions } = store(true);
      s.rebasing = async <T,>(attempt: (round: number) => Promise<T>) => {
        for (let round = 0; ; round++) {
          try {
            return await attempt(round);
          } catch (error) {
            if (round >= 4) throw error;
          }
        }
      };
      s.projectAction.mockImplementationOnce(async () => {
        // Refused, and the state reloaded with the newest configuration.
        s.config = afterConflict(s.config);
        s.revision = 'r8';
        throw new Error('configuration revision conflict');
      });
      return { s, actions };
    }
    const visibleIn = (config: Config) => config.projects.map((p) => p.id);

    it('is sent again on the newest list after projects were added', async () => {
      const { s, actions } = conflicted((c) => ({ ...c, projects: [project('P0'), ...c.projects, project('P3')] }));
      const info = vi.spyOn(notify, 'info');
      await actions.reorderProjects(visibleIn, 'P1', 'P2');
      expect(s.projectAction.mock.calls.at(-1)).toEqual([
        'reorder_projects',
        { expected: 'r8', visible: ['P0', 'P1', 'P2', 'P3'], active: 'P1', target: 'P2' },
        true,
        { quietConflict: true },
      ]);
      expect(info).not.toHaveBeenCalled();
    });

    it('is dropped with a message when the target went away', async () => {
      const { s, actions } = conflicted((c) => ({ ...c, projects: c.projects.filter((p) => p.id !== 'P2') }));
      const info = vi.spyOn(notify, 'info');
      await actions.reorderProjects(visibleIn, 'P1', 'P2');
      expect(s.projectAction).toHaveBeenCalledTimes(1);
      expect(info).toHaveBeenCalledWith('拖动的项目已被其他操作移除，未做任何移动。');
    });
  });
});
