// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { interfaceDefaults, type Config, type Project } from '../bridge';
import { makeTranslator } from '../i18n';
import {
  countProjects,
  launchTerminal,
  projectEditor,
  runnablePresets,
  defaultPreset,
  shortenHome,
  shownProjects,
  titleWithCount,
  viewTitle,
} from './logic';

function project(p: Partial<Project>): Project {
  return {
    id: 'p',
    title: '',
    description: '',
    path: '',
    url: '',
    icon: null,
    iconColor: null,
    editorId: null,
    categoryId: null,
    presets: [],
    defaultPresetId: null,
    ...p,
  };
}

function board(): Config {
  const c = interfaceDefaults(false);
  c.projects = [
    project({ id: 'a', title: 'Alpha', categoryId: 'category-1', path: '/src/foo' }),
    project({ id: 'b', title: 'Beta', categoryId: 'gone' }),
    project({ id: 'c', title: 'Gamma', description: 'has FOO inside' }),
    project({ id: 'd', title: 'Delta', categoryId: 'category-1' }),
  ];
  return c;
}

describe('views and counts', () => {
  it('counts a project of a deleted category as uncategorized', () => {
    const counts = countProjects(board());
    expect(counts.all).toBe(4);
    expect(counts.uncategorized).toBe(2);
    expect(counts.byCategory.get('category-1')).toBe(2);
    expect(counts.byCategory.get('gone')).toBeUndefined();
  });

  it.each([
    [{ kind: 'all' }, '', ['a', 'b', 'c', 'd']],
    [{ kind: 'uncategorized' }, '', ['b', 'c']],
    [{ kind: 'category', id: 'category-1' }, '', ['a', 'd']],
    [{ kind: 'category', id: 'gone' }, '', ['b']],
    [{ kind: 'all' }, 'Foo', ['a', 'c']],
    [{ kind: 'all' }, '   ', ['a', 'b', 'c', 'd']],
    [{ kind: 'all' }, ' alpha', ['a']],
    [{ kind: 'all' }, 'foo alpha', ['a']],
    [{ kind: 'all' }, 'gamma   INSIDE', ['c']],
    [{ kind: 'all' }, 'alpha gamma', []],
    [{ kind: 'all' }, '分类 delta', ['d']],
    [{ kind: 'category', id: 'category-1' }, 'ALPHA', ['a']],
  ] as const)('view %o with search %j shows %o', (view, search, ids) => {
    expect(shownProjects(board(), view, search).map((p) => p.id)).toEqual(ids);
  });

  it('titles views in both languages', () => {
    const zh = makeTranslator('zh-CN');
    const en = makeTranslator('en-US');
    const c = board();
    expect(titleWithCount(viewTitle(c, { kind: 'all' }, zh), 3, 'zh-CN')).toBe('全部项目（3）');
    expect(titleWithCount(viewTitle(c, { kind: 'all' }, en), 3, 'en-US')).toBe('All Projects (3)');
    expect(titleWithCount(viewTitle(c, { kind: 'uncategorized' }, zh), 0, 'zh-CN')).toBe('未分类');
    expect(viewTitle(c, { kind: 'category', id: 'category-2' }, en)).toBe('Category 2');
    expect(viewTitle(c, { kind: 'category', id: 'gone' }, zh)).toBe('项目');
  });
});

describe('shortenHome', () => {
  it.each([
    ['/Users/ann/code/app', '~/code/app'],
    ['/Users/ann', '~'],
    ['/Users', '/Users'],
    ['/home/ann/code', '/home/ann/code'],
    ['C:\\Users\\ann\\code', 'C:\\Users\\ann\\code'],
    ['/Volumes/Users/ann', '/Volumes/Users/ann'],
  ])('%s -> %s', (path, shown) => {
    expect(shortenHome(path)).toBe(shown);
  });
});

describe('presets and editors', () => {
  it('finds the default preset and the runnable ones', () => {
    const p = project({
      presets: [
        { id: '1', name: 'Dev', command: 'npm run dev' },
        { id: '2', name: 'Blank', command: '   ' },
      ],
    });
    expect(defaultPreset(p)).toBeUndefined();
    expect(defaultPreset({ ...p, defaultPresetId: '2' })?.name).toBe('Blank');
    expect(runnablePresets(p).map((x) => x.id)).toEqual(['1']);
  });

  it('uses the project editor, else the default editor', () => {
    const c = interfaceDefaults(false);
    c.editors = [
      { id: 'e1', name: 'One', command: 'one', args: [] },
      { id: 'e2', name: 'Two', command: 'two', args: [] },
    ];
    c.defaultEditorId = 'e2';
    expect(projectEditor(c, project({ editorId: 'e1' }))?.name).toBe('One');
    expect(projectEditor(c, project({}))?.name).toBe('Two');
    expect(projectEditor(c, project({ editorId: 'missing' }))).toBeUndefined();
    c.defaultEditorId = null;
    expect(projectEditor(c, project({}))).toBeUndefined();
  });
});

describe('launchTerminal', () => {
  const base = (over: Partial<Config>): Config => ({ ...interfaceDefaults(false), ...over });

  it.each([
    [
      'Windows ignores configured presets and matches the legacy terminal',
      true,
      base({
        terminals: [{ id: 'x', name: 'X', kind: 'custom', command: 'x.exe' }],
        defaultTerminalId: 'nope',
        terminal: { kind: 'powershell', command: 'powershell.exe' },
      }),
      { kind: 'powershell', command: 'powershell.exe' },
    ],
    [
      'Windows falls back to Command Prompt',
      true,
      base({ defaultTerminalId: 'nope', terminal: { kind: 'custom', command: 'wt' } }),
      { kind: 'cmd', command: 'cmd.exe' },
    ],
    [
      'elsewhere the default terminal id wins',
      false,
      base({
        terminals: [
          { id: 'a', name: 'A', kind: 'system', command: '' },
          { id: 'b', name: 'B', kind: 'custom', command: 'kitty' },
        ],
        defaultTerminalId: 'b',
      }),
      { kind: 'custom', command: 'kitty' },
    ],
    [
      'without presets a custom legacy terminal goes first',
      false,
      base({ terminals: [], defaultTerminalId: null, terminal: { kind: 'custom', command: 'alacritty' } }),
      { kind: 'custom', command: 'alacritty' },
    ],
    [
      'a blank custom legacy command is not offered',
      false,
      base({ terminals: [], defaultTerminalId: null, terminal: { kind: 'custom', command: '  ' } }),
      { kind: 'system', command: '' },
    ],
  ])('%s', (_name, windows, config, expected) => {
    expect(launchTerminal(config, windows)).toEqual(expected);
  });
});
