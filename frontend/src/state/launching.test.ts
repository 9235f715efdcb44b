// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { interfaceDefaults, type Config, type Project } from '../bridge';
import { readProject } from '../bridge/defaults';
import { makeTranslator } from '../i18n';
import { defaultPreset, launchErrorText, launchTerminal, projectEditor, runnablePresets } from './launching';

// Every field the test leaves out takes the value a stored project without it reads as.
const project = (p: Partial<Project>): Project => readProject({ id: 'p', ...p });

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

describe('launchErrorText', () => {
  it.each([
    ['en-US', '无法打开终端: terminal program not found: kitty', 'could not open a terminal: terminal program not found: kitty'],
    ['zh-CN', '无法打开终端: terminal program not found: kitty', '无法打开终端: terminal program not found: kitty'],
    ['en-US', 'folder not found', 'folder not found'],
  ] as const)('in %s says %j as %j', (language, raw, shown) => {
    expect(launchErrorText(new Error(raw), makeTranslator(language))).toBe(shown);
  });
});
