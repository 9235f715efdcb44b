import type { FontFamily } from '../../bridge';
import { SHIPPED_FONT_STACK } from '../../bridge/defaults';
import type { Translate } from '../../i18n';

export { SHIPPED_FONT_STACK };

export const SYSTEM_FONT_STACK =
  '-apple-system, BlinkMacSystemFont, "Segoe UI", "PingFang SC", "Microsoft YaHei", sans-serif';

export interface FontOption {
  value: string;
  label: string;
}

export function builtInFontOptions(t: Translate): FontOption[] {
  return [
    { value: SHIPPED_FONT_STACK, label: 'Geist' },
    { value: SYSTEM_FONT_STACK, label: t('systemFont') },
  ];
}

export function familyStack(family: string): string {
  return `${JSON.stringify(family)}, ${SYSTEM_FONT_STACK}`;
}

export function fontLabel(stack: string, t: Translate): string {
  const builtIn = builtInFontOptions(t).find((o) => o.value === stack);
  if (builtIn) return builtIn.label;
  const quoted = /"((?:[^"\\]|\\.)*)"/.exec(stack);
  if (quoted) {
    try {
      return JSON.parse(quoted[0]) as string;
    } catch {
      return quoted[1];
    }
  }
  const beforeComma = stack.split(',')[0].trim();
  return beforeComma || t('interfaceFont');
}

export function fontOptions(families: FontFamily[], current: string, t: Translate): FontOption[] {
  const options = builtInFontOptions(t);
  for (const f of families) {
    const aliases = f.aliases ?? [];
    options.push({
      value: familyStack(f.family),
      label: aliases.length ? `${f.family} (${aliases.join(', ')})` : f.family,
    });
  }
  if (!options.some((o) => o.value === current)) {
    options.unshift({ value: current, label: fontLabel(current, t) });
  }
  return options;
}
