import { findNamedColor, isCustomColor, namedColors } from '../theme/colors';

export const iconColors = namedColors;

const classNameColors: Record<string, string> = {
  'bg-blue-600': 'blue',
  'bg-indigo-500': 'violet',
  'bg-emerald-500': 'green',
  'bg-slate-900': 'blue',
  'bg-orange-500': 'orange',
  'bg-cyan-500': 'teal',
};

export function iconColorName(iconColor: string | null | undefined): string | null {
  if (!iconColor) return null;
  const name = classNameColors[iconColor] ?? iconColor;
  return findNamedColor(name) ? name : null;
}

export function iconBackground(iconColor: string | null | undefined, seed: number): string {
  if (isCustomColor(iconColor)) return iconColor;
  const name = iconColorName(iconColor);
  if (name) return findNamedColor(name)!.hex;
  return namedColors[seed % namedColors.length].hex;
}
