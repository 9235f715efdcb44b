// Records as they cross the desktop bridge; keys are the configuration document's own.

export interface LaunchPreset {
  id: string;
  name: string;
  command: string;
}

export interface Project {
  id: string;
  title: string;
  description: string;
  path: string;
  url: string;
  icon: string | null;
  iconColor: string | null;
  editorId: string | null;
  categoryId: string | null;
  presets: LaunchPreset[];
  defaultPresetId: string | null;
}

export interface Category {
  id: string;
  name: string;
}

export interface Editor {
  id: string;
  name: string;
  command: string;
  args: string[];
}

export interface TerminalPreset {
  id: string;
  name: string;
  kind: string;
  command: string;
}

export interface Terminal {
  kind: string;
  command: string;
}

export interface Appearance {
  themeColor: string;
  interfaceFont: string;
  colorMode: string;
  language: string;
}

export interface Config {
  projects: Project[];
  categories: Category[];
  editors: Editor[];
  defaultEditorId: string | null;
  terminals: TerminalPreset[];
  defaultTerminalId: string | null;
  terminal: Terminal;
  appearance: Appearance;
}

export interface Snapshot {
  config: Config;
  revision: string;
}

export interface ImportResult {
  snapshot: Snapshot;
  added: number;
}

export interface DirInfo {
  path: string;
  name: string;
}

export interface FontFamily {
  family: string;
  aliases: string[];
}

export interface McpStatus {
  name: string;
  available: boolean;
  address: string;
  url: string;
  configJson: unknown;
  error: string | null;
}

export interface UpdateStatus {
  state: string;
  currentVersion: string;
  availableVersion: string;
  releaseName: string;
  notes: string;
  publishedAt: string;
  artifactSize: number;
  error: string;
  checkedAt: string;
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface DialogOptions {
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  filters?: FileFilter[];
}

export interface TerminalConfig {
  kind: string;
  command: string;
}
