// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ActivityChange, ActivityEntry } from '../bridge';
import { makeTranslator } from '../i18n';
import { canUndo, categoryNamer, conflictMessage, groupEntries, readEntries, summarize } from './logic';

const project = (over: Record<string, unknown> = {}) => ({ id: 'p1', title: 'shop', path: '/srv/shop', categoryId: null, ...over });
const category = (name: string) => ({ id: 'c1', name });

function entry(tool: string, changes: ActivityChange[], over: Partial<ActivityEntry> = {}): ActivityEntry {
  return {
    id: 'e1',
    time: '2027-01-02T18:42:07Z',
    client: { name: 'Claude Code', version: '2.1.0' },
    source: 'mcp',
    tool,
    changes,
    undone: false,
    ...over,
  };
}

const onProject = (before: object | null, after: object | null): ActivityChange => ({
  kind: 'project',
  id: 'p1',
  name: 'shop',
  before: before as Record<string, unknown> | null,
  after: after as Record<string, unknown> | null,
});
const onCategory = (before: object | null, after: object | null, name = 'Work'): ActivityChange => ({
  kind: 'category',
  id: 'c1',
  name,
  before: before as Record<string, unknown> | null,
  after: after as Record<string, unknown> | null,
});

const zh = makeTranslator('zh-CN');
const en = makeTranslator('en-US');
const names = categoryNamer([{ id: 'c1', name: 'Work' }], [], (c) => c.name);

describe('summarize', () => {
  it.each<[string, ActivityEntry, string, string]>([
    ['create_project', entry('create_project', [onProject(null, project())]), 'Claude Code 新建了项目 shop', 'Claude Code created project shop'],
    [
      'update_project',
      entry('update_project', [onProject(project(), project({ path: '/srv/shop2' }))]),
      'Claude Code 修改了项目 shop',
      'Claude Code updated project shop',
    ],
    ['delete_project', entry('delete_project', [onProject(project(), null)]), 'Claude Code 删除了项目 shop', 'Claude Code deleted project shop'],
    ['create_category', entry('create_category', [onCategory(null, category('Work'))]), 'Claude Code 新建了分类 Work', 'Claude Code created category Work'],
    [
      'update_category',
      entry('update_category', [onCategory(category('Old'), category('Work'))]),
      'Claude Code 将分类 Old 重命名为 Work',
      'Claude Code renamed category Old to Work',
    ],
    ['delete_category', entry('delete_category', [onCategory(category('Work'), null)]), 'Claude Code 删除了分类 Work', 'Claude Code deleted category Work'],
    [
      'move_project_to_category',
      entry('move_project_to_category', [onProject(project(), project({ categoryId: 'c1' }))]),
      'Claude Code 将项目 shop 移到分类 Work',
      'Claude Code moved project shop to category Work',
    ],
    [
      'move out of every category',
      entry('move_project_to_category', [onProject(project({ categoryId: 'c1' }), project())]),
      'Claude Code 将项目 shop 移到未分类',
      'Claude Code moved project shop to Uncategorized',
    ],
    [
      'an update that only moves reads as a move',
      entry('update_project', [onProject(project(), project({ categoryId: 'c1' }))]),
      'Claude Code 将项目 shop 移到分类 Work',
      'Claude Code moved project shop to category Work',
    ],
    [
      'the command line',
      entry('add', [onProject(null, project())], { source: 'cli', client: { name: 'command line', version: '' } }),
      '命令行 新建了项目 shop',
      'Command line created project shop',
    ],
    [
      'a deleted category with the projects it held',
      entry('delete_category', [
        onProject(project({ categoryId: 'c1' }), project()),
        onCategory(category('Work'), null),
        { ...onProject(project({ categoryId: 'c1' }), project()), id: 'p2', name: 'blog' },
      ]),
      'Claude Code 删除了分类 Work（共 3 项）',
      'Claude Code deleted category Work (3 records)',
    ],
    [
      'an undo made in the window',
      entry('undo', [onProject(project(), null)], { source: 'window', client: { name: '', version: '' } }),
      '你撤销了对项目 shop 的更改',
      'You undid the change to project shop',
    ],
    [
      'a client without a name, a change without one',
      entry('create_project', [{ ...onProject(null, project({ title: 'from-record' })), name: '' }], { client: { name: ' ', version: '' } }),
      '未知客户端 新建了项目 from-record',
      'Unknown client created project from-record',
    ],
  ])('%s', (_, e, zhText, enText) => {
    expect(summarize(e, zh, names)).toBe(zhText);
    expect(summarize(e, en, names)).toBe(enText);
  });

  it('names a category that is gone as the journal last named it, else by its id', () => {
    const created = entry('create_category', [{ ...onCategory(null, category('Gone')), id: 'c9', name: 'Gone' }]);
    const moved = entry('move_project_to_category', [onProject(project(), project({ categoryId: 'c9' }))]);
    expect(summarize(moved, en, categoryNamer([], [created], (c) => c.name))).toBe('Claude Code moved project shop to category Gone');
    expect(summarize(moved, en, categoryNamer([], [], (c) => c.name))).toBe('Claude Code moved project shop to category c9');
  });
});

describe('conflictMessage', () => {
  it('names every record that changed since', () => {
    const one = [{ kind: 'project' as const, id: 'p1', name: 'shop' }];
    expect(conflictMessage(one, en)).toBe('Cannot undo: project "shop" was changed since');
    expect(conflictMessage(one, zh)).toBe('无法撤销：项目“shop”之后已被修改');
    const two = [...one, { kind: 'category' as const, id: 'c1', name: '' }];
    expect(conflictMessage(two, en)).toBe('Cannot undo: project "shop", category "c1" were changed since');
    expect(conflictMessage(two, zh)).toBe('无法撤销：项目“shop”、分类“c1”之后已被修改');
    expect(conflictMessage([], en)).toBe('Cannot undo: its records were changed since');
  });
});

describe('groupEntries', () => {
  const at = (id: string, time: string, name = 'Claude Code', source: ActivityEntry['source'] = 'mcp') =>
    entry('create_project', [], { id, time, client: { name, version: '1' }, source });

  it('puts neighbours of one client within one minute under one heading, keeping the order', () => {
    const groups = groupEntries([
      at('a', '2027-01-02T18:42:59Z'),
      at('b', '2027-01-02T18:42:00.5Z'),
      at('c', '2027-01-02T18:41:59Z'),
      at('d', '2027-01-02T18:41:30Z', 'Cursor'),
      at('e', '2027-01-02T18:41:10Z'),
      at('f', '2027-01-02T18:41:05Z', 'command line', 'cli'),
      at('g', 'not a time'),
      at('h', 'not a time either'),
    ]);
    expect(groups.map((g) => g.entries.map((e) => e.id).join(''))).toEqual(['ab', 'c', 'd', 'e', 'f', 'g', 'h']);
    expect(new Set(groups.map((g) => g.key)).size).toBe(groups.length);
  });

  it('keeps one client apart from the same name through another door', () => {
    const groups = groupEntries([at('a', '2027-01-02T18:42:10Z'), at('b', '2027-01-02T18:42:05Z', 'Claude Code', 'cli')]);
    expect(groups).toHaveLength(2);
  });
});

describe('reading the journal', () => {
  it('reads missing or mistyped fields as empty and drops entries without an id', () => {
    const read = readEntries({
      entries: [
        { id: 'e1', source: 'cli', changes: [{ kind: 'category', before: 'x', after: { name: 'W' } }], undone: 'yes' },
        { source: 'mcp' },
        null,
      ],
    });
    expect(read).toEqual([
      {
        id: 'e1',
        time: '',
        client: { name: '', version: '' },
        source: 'cli',
        tool: '',
        changes: [{ kind: 'category', id: '', name: '', before: null, after: { name: 'W' } }],
        undone: false,
      },
    ]);
    expect(readEntries(null)).toEqual([]);
  });

  it.each([
    [{}, true],
    [{ undone: true }, false],
    [{ tool: 'undo', source: 'window' as const }, false],
  ])('offers an undo for %o: %s', (over, offered) => {
    expect(canUndo(entry('create_project', [onProject(null, project())], over))).toBe(offered);
  });
});
