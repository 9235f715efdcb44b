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
} as const satisfies Record<string, OperationEntry>;

export type OperationName = keyof typeof operations;

export function isOperationName(name: string): name is OperationName {
  return Object.prototype.hasOwnProperty.call(operations, name);
}

// Positional arguments for the bridge; an argument the caller left out is sent as null so the
// positions of the later ones never shift.
export function orderedArguments(name: OperationName, args: Record<string, unknown> = {}): unknown[] {
  const entry: OperationEntry = operations[name];
  return entry.args.map((key) => (args[key] === undefined ? null : args[key]));
}
