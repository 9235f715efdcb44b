// The accent palette shared by the theme and the project icons.

export interface NamedColor {
  value: string;
  hex: string;
}

export const namedColors: readonly NamedColor[] = [
  { value: 'red', hex: '#ff5b57' },
  { value: 'orange', hex: '#ff7a34' },
  { value: 'amber', hex: '#ffb83d' },
  { value: 'lime', hex: '#78d400' },
  { value: 'green', hex: '#05b647' },
  { value: 'teal', hex: '#00B7F4' },
  { value: 'blue', hex: '#1288e8' },
  { value: 'violet', hex: '#8257f4' },
  { value: 'pink', hex: '#f45c96' },
];

const legacyThemeNames: Record<string, string> = {
  emerald: 'green',
  indigo: 'violet',
  slate: 'blue',
};

export function mapLegacyThemeColor(value: string): string {
  return legacyThemeNames[value] ?? value;
}

const customColorPattern = /^#[0-9a-fA-F]{6}$/;

export function isCustomColor(value: string | null | undefined): value is string {
  return typeof value === 'string' && customColorPattern.test(value);
}

export function findNamedColor(value: string | null | undefined): NamedColor | undefined {
  return namedColors.find((c) => c.value === value);
}

// A custom colour is its own accent; an unknown name falls back to the first palette entry.
export function themeAccent(themeColor: string): string {
  if (isCustomColor(themeColor)) return themeColor.toLowerCase();
  return (findNamedColor(mapLegacyThemeColor(themeColor)) ?? namedColors[0]).hex;
}

export function hexToRgb(hex: string): [number, number, number] {
  const n = Number.parseInt(hex.slice(1, 7), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

export function rgbToHex(r: number, g: number, b: number): string {
  return '#' + [r, g, b].map((c) => c.toString(16).padStart(2, '0')).join('');
}

function roundHalfUp(x: number): number {
  return Math.floor(x + 0.5);
}

export function mixColor(hex: string, target: 0 | 255, fraction: number): string {
  const [r, g, b] = hexToRgb(hex).map((c) => roundHalfUp(c + (target - c) * fraction));
  return rgbToHex(r, g, b);
}

export interface AccentColors {
  accent: string;
  hover: string;
  divider: string;
}

export function companionColors(themeColor: string, colorMode: string): AccentColors {
  const accent = themeAccent(themeColor);
  const light = colorMode === 'light';
  return {
    accent,
    hover: light ? mixColor(accent, 0, 0.16) : mixColor(accent, 255, 0.12),
    divider: mixColor(accent, 255, 0.22),
  };
}
