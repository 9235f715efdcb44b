import { describe, expect, it } from 'vitest';
import { interfaceDefaults, type Config, type TerminalPreset } from '../bridge';
import { byteLength, configWithDrafts, formatSize, initialDrafts, sortFamilies } from './drafts';
import {
  addEditor,
  addTerminal,
  deleteEditor,
  deleteTerminal,
  deriveTerminals,
  rechooseEditor,
  rechooseTerminal,
} from './lists';
import { editorCommandLabel, executableName, platformKind, terminalSubtitle } from './names';

describe('executable names', () => {
  it.each([
    ['C:\\Program Files\\Microsoft VS Code\\Code.exe', 'VS Code'],
    ['/Applications/Visual Studio Code.app/Contents/MacOS/Electron', 'Visual Studio Code'],
    ['/Applications/iTerm.APP', 'iTerm'],
    ['/Applications/iTerm2.app/Contents/MacOS/iTerm2', 'iTerm'],
    ['/usr/bin/zed', 'Zed'],
    ['/opt/WARP.AppImage', 'Warp'],
    ['/usr/local/bin/my.editor.sh', 'my.editor'],
    ['/usr/bin/kitty', 'kitty'],
    ['C:/tools//cursor.cmd', 'Cursor'],
    ['', 'Editor'],
    ['///', 'Editor'],
  ])('%s is shown as %s', (path, name) => {
    expect(executableName(path)).toBe(name);
  });

  it('shows the app bundle of the well-known editors only on macOS', () => {
    expect(editorCommandLabel('code', true)).toBe('/Applications/Visual Studio Code.app');
    expect(editorCommandLabel('zed', true)).toBe('/Applications/Zed.app');
    expect(editorCommandLabel('code', false)).toBe('code');
    expect(editorCommandLabel('subl', true)).toBe('subl');
  });

  it.each([
    ['Win32', 'system', 'Windows Terminal'],
    ['MacIntel', 'system', 'Terminal'],
    ['Linux x86_64', 'system', 'GNOME Terminal'],
    ['FreeBSD', 'system', 'Terminal'],
    ['Linux x86_64', 'custom', '/usr/bin/kitty'],
  ])('on %s a %s terminal is subtitled %s', (platform, kind, subtitle) => {
    expect(terminalSubtitle({ kind, command: '/usr/bin/kitty' }, platformKind(platform))).toBe(subtitle);
  });

  it('names the terminal the desktop app found for the system one, or says there is none', () => {
    const system = { kind: 'system', command: '' };
    expect(terminalSubtitle(system, 'linux', 'Xfce Terminal', 'none')).toBe('Xfce Terminal');
    expect(terminalSubtitle(system, 'linux', '', 'none')).toBe('none');
    expect(terminalSubtitle(system, 'linux', null, 'none')).toBe('GNOME Terminal');
    expect(terminalSubtitle({ kind: 'custom', command: '/usr/bin/foot' }, 'linux', 'Xfce Terminal')).toBe('/usr/bin/foot');
  });
});

function config(patch: Partial<Config>): Config {
  return { ...interfaceDefaults(false), ...patch };
}

const kitty: TerminalPreset = { id: 'k', name: 'kitty', kind: 'custom', command: '/usr/bin/kitty' };
const alacritty: TerminalPreset = { id: 'a', name: 'Alacritty', kind: 'custom', command: 'alacritty' };
const system: TerminalPreset = { id: 'system', name: '系统默认终端', kind: 'system', command: '' };

describe('terminal list', () => {
  it.each<[string, Partial<Config>, boolean, string[], string | null]>([
    ['Windows ignores the stored list', { terminals: [kitty], defaultTerminalId: 'k' }, true, ['cmd', 'powershell'], 'cmd'],
    ['the system terminal is put in front', { terminals: [kitty, alacritty], defaultTerminalId: 'a' }, false, ['system', 'k', 'a'], 'a'],
    ['a stored system terminal keeps its place', { terminals: [kitty, system], defaultTerminalId: null }, false, ['k', 'system'], 'system'],
    [
      'the default follows the legacy terminal',
      { terminals: [kitty, alacritty], defaultTerminalId: 'gone', terminal: { kind: 'custom', command: 'alacritty' } },
      false,
      ['system', 'k', 'a'],
      'a',
    ],
    [
      'an old single custom terminal becomes its own entry',
      { terminals: [], defaultTerminalId: null, terminal: { kind: 'custom', command: '/usr/bin/kitty' } },
      false,
      ['legacy-terminal', 'system'],
      'legacy-terminal',
    ],
    [
      'a blank legacy command is not carried over',
      { terminals: [], defaultTerminalId: null, terminal: { kind: 'custom', command: '  ' } },
      false,
      ['system'],
      'system',
    ],
    [
      'the legacy terminal is ignored once a list is stored',
      { terminals: [alacritty], defaultTerminalId: null, terminal: { kind: 'custom', command: '/usr/bin/kitty' } },
      false,
      ['system', 'a'],
      'system',
    ],
  ])('%s', (_name, patch, windows, ids, defaultId) => {
    const list = deriveTerminals(config(patch), windows);
    expect(list.terminals.map((t) => t.id)).toEqual(ids);
    expect(list.defaultId).toBe(defaultId);
  });

  it('names the carried-over terminal after its program', () => {
    const list = deriveTerminals(config({ terminals: [], terminal: { kind: 'custom', command: '/usr/bin/kitty' } }), false);
    expect(list.terminals[0]).toEqual({ id: 'legacy-terminal', name: 'kitty', kind: 'custom', command: '/usr/bin/kitty' });
  });
});

describe('editor list operations', () => {
  const zed = { id: 'zed', name: 'Zed', command: 'zed', args: ['{path}'] };
  const code = { id: 'code', name: 'VS Code', command: 'code', args: ['--new-window'] };

  it('adds in front and makes the first editor the default', () => {
    const empty = addEditor({ editors: [], defaultId: null }, 'n', '/usr/bin/subl');
    expect(empty).toEqual({ editors: [{ id: 'n', name: 'subl', command: '/usr/bin/subl', args: ['{path}'] }], defaultId: 'n' });
    const more = addEditor({ editors: [zed], defaultId: 'zed' }, 'n', '/usr/bin/subl');
    expect(more.editors.map((e) => e.id)).toEqual(['n', 'zed']);
    expect(more.defaultId).toBe('zed');
  });

  it('re-chooses the program and keeps arguments the user set', () => {
    const list = rechooseEditor({ editors: [zed, code, { ...zed, id: 'bare', args: [] }], defaultId: 'zed' }, 'code', '/opt/cursor');
    expect(list.editors[1]).toEqual({ id: 'code', name: 'Cursor', command: '/opt/cursor', args: ['--new-window'] });
    expect(rechooseEditor(list, 'bare', '/x/y').editors[2].args).toEqual(['{path}']);
  });

  it('passes the default on when it is deleted', () => {
    expect(deleteEditor({ editors: [zed, code], defaultId: 'zed' }, 'zed')).toEqual({ editors: [code], defaultId: 'code' });
    expect(deleteEditor({ editors: [zed, code], defaultId: 'zed' }, 'code').defaultId).toBe('zed');
    expect(deleteEditor({ editors: [zed], defaultId: 'zed' }, 'zed')).toEqual({ editors: [], defaultId: null });
  });
});

describe('terminal list operations', () => {
  it('adds a custom terminal in front, default only when there is none', () => {
    expect(addTerminal({ terminals: [system], defaultId: 'system' }, 'n', '/usr/bin/foot')).toEqual({
      terminals: [{ id: 'n', name: 'foot', kind: 'custom', command: '/usr/bin/foot' }, system],
      defaultId: 'system',
    });
    expect(addTerminal({ terminals: [], defaultId: null }, 'n', '/usr/bin/foot').defaultId).toBe('n');
  });

  it('re-chooses a custom terminal', () => {
    const list = rechooseTerminal({ terminals: [kitty], defaultId: 'k' }, 'k', '/usr/bin/wezterm');
    expect(list.terminals[0]).toEqual({ id: 'k', name: 'wezterm', kind: 'custom', command: '/usr/bin/wezterm' });
  });

  it('never deletes the system terminal and falls back to it as default', () => {
    const list = { terminals: [kitty, system, alacritty], defaultId: 'a' };
    expect(deleteTerminal(list, 'system')).toBe(list);
    expect(deleteTerminal(list, 'a')).toEqual({ terminals: [kitty, system], defaultId: 'system' });
    expect(deleteTerminal({ terminals: [kitty, alacritty], defaultId: 'a' }, 'a')).toEqual({ terminals: [kitty], defaultId: 'k' });
    expect(deleteTerminal({ terminals: [kitty], defaultId: 'k' }, 'k')).toEqual({ terminals: [], defaultId: null });
  });
});

describe('backup summary', () => {
  it.each([
    [0, '0', 'B'],
    [1023, '1023', 'B'],
    [1024, '1.0', 'KB'],
    [1536, '1.5', 'KB'],
    [1048575, '1024.0', 'KB'],
    [1048576, '1.0', 'MB'],
    [5 * 1048576 + 104858, '5.1', 'MB'],
  ])('%i bytes show as %s %s', (bytes, value, unit) => {
    expect(formatSize(bytes)).toEqual({ value, unit });
  });

  it('measures the configuration as the next save would store it, in UTF-8 bytes', () => {
    const base = config({ terminals: [], defaultTerminalId: null, terminal: { kind: 'custom', command: '/usr/bin/kitty' } });
    const drafts = initialDrafts(base, false);
    const next = configWithDrafts(base, drafts, false);
    expect(next.defaultTerminalId).toBe('legacy-terminal');
    expect(next.terminal).toEqual({ kind: 'custom', command: '/usr/bin/kitty' });
    expect(next.editors).toEqual([]); // suggestions are not stored until added
    expect(byteLength('分类')).toBe(6);
  });

  it('drops blank font families and sorts the rest in Chinese order', () => {
    const sorted = sortFamilies([
      { family: 'Noto Sans', aliases: [] },
      { family: '  ', aliases: [] },
      { family: 'arial', aliases: ['x'] },
      { family: 'Zed', aliases: [] },
    ]);
    expect(sorted.map((f) => f.family)).toEqual(['arial', 'Noto Sans', 'Zed']);
  });
});
