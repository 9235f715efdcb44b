import { normalizeConfig } from './defaults';
import type { Config, McpStatus, Snapshot } from './types';

export const PREVIEW_STORAGE_KEY = 'mirol-go:p0-web-config';
export const PREVIEW_REVISION = 'web-preview';

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function loadPreviewSnapshot(): Snapshot {
  let stored: unknown = undefined;
  const text = storage()?.getItem(PREVIEW_STORAGE_KEY);
  if (text != null) {
    try {
      stored = JSON.parse(text);
    } catch {
      stored = undefined;
    }
  }
  return { config: normalizeConfig(stored), revision: PREVIEW_REVISION };
}

export function savePreviewSnapshot(config: Config): Snapshot {
  storage()?.setItem(PREVIEW_STORAGE_KEY, JSON.stringify(config));
  return { config, revision: PREVIEW_REVISION };
}

export function previewMcpStatus(): McpStatus {
  return {
    name: 'MIROL MCP',
    available: false,
    address: '',
    url: '',
    configJson: {},
    error: 'Desktop app only',
  };
}

export const PREVIEW_MCP_RESTART_MESSAGE = 'MCP restart requires the desktop app';

// What the desktop answers for an entry its journal does not hold.
export function previewUndoRefusal(id: string): Error {
  return new Error(`activity entry not found: ${JSON.stringify(id)}`);
}
