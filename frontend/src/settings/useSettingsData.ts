import { useEffect, useState } from 'react';
import { dispatch, type FontFamily, type McpStatus } from '../bridge';
import { readMcpStatus } from '../state';
import { sortFamilies } from './drafts';

const unavailableMcp: McpStatus = {
  name: '',
  available: false,
  address: '',
  url: '',
  configJson: {},
  error: null,
};

export interface SettingsData {
  families: FontFamily[];
  mcpStatus: McpStatus | null;
  version: string;
}

// Asked once per opening; answers that arrive after the dialog closed are dropped.
export function useSettingsData(onFontsFailed: () => void): SettingsData {
  const [families, setFamilies] = useState<FontFamily[]>([]);
  const [mcpStatus, setMcpStatus] = useState<McpStatus | null>(null);
  const [version, setVersion] = useState('unknown');

  useEffect(() => {
    let alive = true;
    dispatch('list_installed_font_families').then(
      (result) => alive && setFamilies(sortFamilies(Array.isArray(result) ? (result as FontFamily[]) : [])),
      () => alive && onFontsFailed(),
    );
    dispatch('get_mcp_status').then(
      (result) => alive && setMcpStatus(readMcpStatus(result)),
      () => alive && setMcpStatus(unavailableMcp),
    );
    const versionText = (v: unknown) => (typeof v === 'string' ? v : 'unknown');
    dispatch('version').then(
      (v) => alive && setVersion(versionText(v)),
      () => alive && setVersion('unknown'),
    );
    return () => {
      alive = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return { families, mcpStatus, version };
}
