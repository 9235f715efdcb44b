import type { Config } from '../bridge';
import type { MessageKey, Translate } from '../i18n';
import type { Clash, SettingsField } from '../state';
import type { ClashRow } from '../ui';

const labels: Record<SettingsField, MessageKey> = {
  editors: 'editorList',
  defaultEditorId: 'defaultEditorField',
  terminals: 'terminalList',
  defaultTerminalId: 'defaultTerminalField',
  themeColor: 'themeColor',
  interfaceFont: 'interfaceFont',
  colorMode: 'colorModeField',
  language: 'interfaceLanguage',
};

// Lists by their names, identifiers by the name they stand for.
function shown(value: unknown, named: { id: string; name: string }[], t: Translate): string {
  if (value === null || value === undefined || value === '') return t('emptyValue');
  if (Array.isArray(value)) {
    return value.length === 0 ? t('emptyValue') : value.map((entry: { name: string }) => entry.name).join(', ');
  }
  return named.find((entry) => entry.id === value)?.name ?? String(value);
}

export function settingsClashRows(clashes: Clash<SettingsField>[], mine: Config, now: Config, t: Translate): ClashRow[] {
  const named = [...mine.editors, ...mine.terminals, ...now.editors, ...now.terminals];
  return clashes.map((clash) => ({
    field: clash.field,
    label: t(labels[clash.field]),
    mine: shown(clash.mine, named, t),
    theirs: shown(clash.theirs, named, t),
  }));
}
