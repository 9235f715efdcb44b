import { dispatch } from './dispatch';
import type { DialogOptions } from './types';

// The file dialogs as the screens use them: every option spelt out for the bridge, and the
// answer in the shape the caller asked for.

function fullOptions(options: DialogOptions): Required<DialogOptions> {
  return {
    directory: options.directory ?? false,
    multiple: options.multiple ?? false,
    defaultPath: options.defaultPath ?? '',
    filters: options.filters ?? [],
  };
}

// The chosen paths when options.multiple, else the one chosen path or null.
export async function openDialog(options: DialogOptions): Promise<string[] | string | null> {
  const full = fullOptions(options);
  const result: unknown = await dispatch('open_dialog', { options: full });
  const paths = Array.isArray(result) ? result.filter((p): p is string => typeof p === 'string') : [];
  if (full.multiple) return paths;
  return paths[0] ?? null;
}

// The chosen path, or empty when the person cancelled.
export async function saveDialog(options: DialogOptions): Promise<string> {
  const result: unknown = await dispatch('save_dialog', { options: fullOptions(options) });
  return typeof result === 'string' ? result : '';
}
