// Display names for executables the user picks as editors or terminals.

const knownNames: Record<string, string> = {
  code: 'VS Code',
  cursor: 'Cursor',
  iterm: 'iTerm',
  iterm2: 'iTerm',
  tabby: 'Tabby',
  terminal: 'Terminal',
  warp: 'Warp',
  zed: 'Zed',
};

// A macOS bundle is named by its ".app" folder, not by the binary inside it.
export function executableName(path: string): string {
  const parts = path.split(/[/\\]/).filter((part) => part !== '');
  const picked = parts.find((part) => part.toLowerCase().endsWith('.app')) ?? parts.at(-1) ?? 'Editor';
  let name = picked.toLowerCase().endsWith('.app') ? picked.slice(0, -4) : picked;
  const dot = name.lastIndexOf('.');
  if (dot >= 0) name = name.slice(0, dot);
  return knownNames[name.toLowerCase()] ?? name;
}

const macAppPaths: Record<string, string> = {
  code: '/Applications/Visual Studio Code.app',
  cursor: '/Applications/Cursor.app',
  zed: '/Applications/Zed.app',
};

export function editorCommandLabel(command: string, mac: boolean): string {
  return (mac && macAppPaths[command]) || command;
}

export type PlatformKind = 'windows' | 'mac' | 'linux' | 'other';

export function platformKind(platform: string): PlatformKind {
  const p = platform.toLowerCase();
  if (p.includes('win')) return 'windows';
  if (p.includes('mac')) return 'mac';
  if (p.includes('linux')) return 'linux';
  return 'other';
}

const platformTerminalNames: Record<PlatformKind, string> = {
  windows: 'Windows Terminal',
  mac: 'Terminal',
  linux: 'GNOME Terminal',
  other: 'Terminal',
};

// systemName is what the desktop app found the system terminal to open: null when unknown (the
// platform's usual terminal is named then), "" when there is none (noneFound is shown).
export function terminalSubtitle(
  terminal: { kind: string; command: string },
  platform: PlatformKind,
  systemName: string | null = null,
  noneFound = '',
): string {
  if (terminal.kind === 'custom') return terminal.command;
  if (systemName === null) return platformTerminalNames[platform];
  return systemName || noneFound;
}
