import { defaultAppearance, type Appearance } from '../../bridge';
import { normalizeLanguage } from '../../i18n';
import { mapLegacyThemeColor } from './colors';
import { SHIPPED_FONT_STACK, SYSTEM_FONT_STACK } from './fonts';

export function normalizeInterfaceFont(value: string): string {
  if (value === 'geist') return SHIPPED_FONT_STACK;
  if (value === 'system') return SYSTEM_FONT_STACK;
  return value.trim() || SHIPPED_FONT_STACK;
}

export function normalizeAppearance(stored: Partial<Appearance> | null | undefined): Appearance {
  const merged = { ...defaultAppearance(), ...(stored ?? {}) };
  return {
    themeColor: mapLegacyThemeColor(String(merged.themeColor ?? '')),
    interfaceFont: normalizeInterfaceFont(String(merged.interfaceFont ?? '')),
    colorMode: String(merged.colorMode ?? ''),
    language: normalizeLanguage(merged.language),
  };
}
