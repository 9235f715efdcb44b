import type {
  ActivityList,
  Config,
  DirInfo,
  Editor,
  EditorRecents,
  FontFamily,
  ImportResult,
  McpStatus,
  Project,
  ScanOptions,
  Snapshot,
  TerminalConfig,
  UndoActivityResult,
} from './types';

// Every back-end operation the screens may name, with the order in which its arguments are
// handed to the desktop bridge.

export interface OperationEntry {
  method: string;
  args: readonly string[];
  desktopOnlyMessage?: string;
}

export const DESKTOP_REQUIRED = '此操作需要桌面应用';
export const UNSUPPORTED_OPERATION = '不支持的桌面操作: ';

export const operations = {
  load_config: { method: 'LoadConfig', args: [] },
  save_config: { method: 'SaveConfig', args: ['config', 'expected'] },
  export_config: {
    method: 'ExportConfig',
    args: ['targetPath'],
    desktopOnlyMessage: '导出配置需要在桌面应用中使用',
  },
  import_config: {
    method: 'ImportConfig',
    args: ['sourcePath', 'expected'],
    desktopOnlyMessage: '导入配置需要在桌面应用中使用',
  },
  create_project: { method: 'CreateProject', args: ['project'] },
  update_project: { method: 'UpdateProject', args: ['project', 'expected'] },
  delete_project: { method: 'DeleteProject', args: ['id'] },
  import_projects: { method: 'ImportProjects', args: ['projects'] },
  create_category: { method: 'CreateCategory', args: ['id', 'name'] },
  rename_category: { method: 'RenameCategory', args: ['id', 'name'] },
  delete_category: { method: 'DeleteCategory', args: ['id'] },
  move_project: { method: 'MoveProject', args: ['id', 'categoryId'] },
  reorder_categories: { method: 'ReorderCategories', args: ['active', 'target'] },
  reorder_projects: { method: 'ReorderProjects', args: ['expected', 'visible', 'active', 'target'] },
  filter_dirs: { method: 'FilterDirs', args: ['paths'] },
  list_installed_font_families: { method: 'ListInstalledFontFamilies', args: [] },
  list_installed_editors: { method: 'ListInstalledEditors', args: [] },
  get_system_terminal: { method: 'SystemTerminalName', args: [] },
  open_in_editor: {
    method: 'OpenInEditor',
    args: ['command', 'args', 'path'],
    desktopOnlyMessage: '打开编辑器需要在桌面应用中使用',
  },
  run_in_terminal: {
    method: 'RunInTerminal',
    args: ['terminal', 'dir', 'command'],
    desktopOnlyMessage: '启动项目需要在桌面应用中使用',
  },
  get_mcp_status: { method: 'GetMCPStatus', args: [] },
  restart_mcp: { method: 'RestartMCP', args: [] },
  load_recent_launches: { method: 'LoadRecentLaunches', args: [] },
  record_launch: { method: 'RecordLaunch', args: ['id'] },
  start_repository_scan: {
    method: 'StartRepositoryScan',
    args: ['roots', 'options'],
    desktopOnlyMessage: '扫描文件夹需要桌面应用',
  },
  cancel_repository_scan: { method: 'CancelRepositoryScan', args: ['scanId'] },
  read_editor_recents: { method: 'ReadEditorRecents', args: [] },
  import_discovered: { method: 'ImportDiscovered', args: ['projects', 'expected'] },
  missing_folders: { method: 'MissingFolders', args: ['paths'] },
  list_activity: { method: 'ListActivity', args: [] },
  undo_activity: { method: 'UndoActivity', args: ['id'] },
} as const satisfies Record<string, OperationEntry>;

export type OperationName = keyof typeof operations;

type None = Record<never, never>;

// The argument record and the result of each operation, so a misspelt name or a missing
// argument is caught by the compiler rather than by the back end.
export interface OperationTypes {
  load_config: { args: None; result: Snapshot };
  save_config: { args: { config: Config; expected: string }; result: Snapshot };
  export_config: { args: { targetPath: string }; result: void };
  import_config: { args: { sourcePath: string; expected: string }; result: Snapshot };
  create_project: { args: { project: Project }; result: Snapshot };
  update_project: { args: { project: Project; expected: string }; result: Snapshot };
  delete_project: { args: { id: string }; result: Snapshot };
  import_projects: { args: { projects: Project[] }; result: ImportResult };
  create_category: { args: { id: string; name: string }; result: Snapshot };
  rename_category: { args: { id: string; name: string }; result: Snapshot };
  delete_category: { args: { id: string }; result: Snapshot };
  move_project: { args: { id: string; categoryId: string | null }; result: Snapshot };
  reorder_categories: { args: { active: string; target: string }; result: Snapshot };
  reorder_projects: {
    args: { expected: string; visible: string[]; active: string; target: string };
    result: Snapshot;
  };
  filter_dirs: { args: { paths: string[] }; result: DirInfo[] };
  list_installed_font_families: { args: None; result: FontFamily[] };
  // The code editors found on this machine, as editor records; none on Windows.
  list_installed_editors: { args: None; result: Editor[] };
  // The terminal the system terminal preset opens; empty when none is installed.
  get_system_terminal: { args: None; result: string };
  open_in_editor: { args: { command: string; args: string[]; path: string }; result: void };
  run_in_terminal: { args: { terminal: TerminalConfig; dir: string; command: string }; result: void };
  get_mcp_status: { args: None; result: McpStatus };
  restart_mcp: { args: None; result: McpStatus };
  // Project ids, most recently launched first.
  load_recent_launches: { args: None; result: string[] };
  record_launch: { args: { id: string }; result: string[] };
  // The scan's id; its findings arrive as "mirol-discover-progress" and "mirol-discover-done".
  start_repository_scan: { args: { roots: string[]; options: ScanOptions }; result: string };
  cancel_repository_scan: { args: { scanId: string }; result: void };
  read_editor_recents: { args: None; result: EditorRecents };
  // One change against the expected revision; present folders are skipped.
  import_discovered: { args: { projects: Project[]; expected: string }; result: ImportResult };
  // Those of the paths that are not existing folders.
  missing_folders: { args: { paths: string[] }; result: string[] };
  // The journal of agents' and the command line's changes, newest first.
  list_activity: { args: None; result: ActivityList };
  // Applies the inverse of one entry; refused, naming them, when its records changed since.
  undo_activity: { args: { id: string }; result: UndoActivityResult };
}

export type OperationArgs<N extends OperationName> = OperationTypes[N]['args'];
export type OperationResult<N extends OperationName> = OperationTypes[N]['result'];

// Operations without arguments may be called with the name alone.
export type ArgsParam<N extends OperationName> = None extends OperationArgs<N>
  ? [args?: OperationArgs<N>]
  : [args: OperationArgs<N>];

// The operations whose result is a snapshot: the ones the application state runs as mutations.
export type SnapshotOperation = {
  [N in OperationName]: OperationResult<N> extends Snapshot ? N : never;
}[OperationName];

export function isOperationName(name: string): name is OperationName {
  return Object.prototype.hasOwnProperty.call(operations, name);
}

// Positional arguments for the bridge; an argument the caller left out is sent as null so the
// positions of the later ones never shift.
export function orderedArguments(name: OperationName, args: object = {}): unknown[] {
  const entry: OperationEntry = operations[name];
  const record = args as Record<string, unknown>;
  return entry.args.map((key) => (record[key] === undefined ? null : record[key]));
}
