import { desktopRuntime, errorText } from './runtime';
import type { DialogOptions, UpdateStatus } from './types';

// Service methods the screens call by their own name, outside the operation table.

async function callDirect<T>(method: string, desktopOnly: string, ...args: unknown[]): Promise<T> {
  const runtime = desktopRuntime();
  if (!runtime) throw new Error(desktopOnly);
  return (await runtime.call(method, ...args)) as T;
}

function dialogOptions(options: DialogOptions): Required<DialogOptions> {
  return {
    directory: options.directory ?? false,
    multiple: options.multiple ?? false,
    defaultPath: options.defaultPath ?? '',
    filters: options.filters ?? [],
  };
}

const FILE_DIALOG_REQUIRED = '文件选择需要桌面应用';

export async function openDialog(options: DialogOptions): Promise<string[] | string | null> {
  const full = dialogOptions(options);
  const result = await callDirect<unknown>('OpenDialog', FILE_DIALOG_REQUIRED, full);
  const paths = Array.isArray(result) ? result.filter((p): p is string => typeof p === 'string') : [];
  if (full.multiple) return paths;
  return paths[0] ?? null;
}

export async function saveDialog(options: DialogOptions): Promise<string> {
  const result = await callDirect<unknown>('SaveDialog', FILE_DIALOG_REQUIRED, dialogOptions(options));
  return typeof result === 'string' ? result : '';
}

export async function openURL(url: string): Promise<void> {
  await callDirect('OpenURL', '打开 URL 需要桌面应用', url);
}

export async function revealPath(path: string): Promise<void> {
  await callDirect('RevealPath', '显示文件需要桌面应用', path);
}

export async function setWindowBackground(r: number, g: number, b: number, a: number): Promise<void> {
  const runtime = desktopRuntime();
  if (!runtime) return;
  try {
    await runtime.call('SetWindowBackground', r, g, b, a);
  } catch (error) {
    console.warn('Failed to update native window background', errorText(error));
  }
}

export async function appVersion(): Promise<string> {
  const runtime = desktopRuntime();
  if (!runtime) return 'unknown';
  try {
    const version = await runtime.call('Version');
    return typeof version === 'string' ? version : 'unknown';
  } catch {
    return 'unknown';
  }
}

const UPDATE_REQUIRES_DESKTOP = '此操作需要桌面应用';

export const updateStatus = () => callDirect<UpdateStatus>('UpdateStatus', UPDATE_REQUIRES_DESKTOP);
export const checkForUpdates = () => callDirect<UpdateStatus>('CheckForUpdates', UPDATE_REQUIRES_DESKTOP);
export const downloadUpdate = () => callDirect<UpdateStatus>('DownloadUpdate', UPDATE_REQUIRES_DESKTOP);
export const restartToUpdate = () => callDirect<void>('RestartToUpdate', UPDATE_REQUIRES_DESKTOP);
