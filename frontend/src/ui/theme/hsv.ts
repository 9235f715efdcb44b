import { rgbToHex } from './colors';

export interface Hsv {
  h: number;
  s: number;
  v: number;
}

export const FALLBACK_PICKER_COLOR = '#2563eb';

// Accepts surrounding blanks and an optional leading "#"; gives "#rrggbb" or null.
export function parseHexColor(text: string | null | undefined): string | null {
  if (typeof text !== 'string') return null;
  const trimmed = text.trim();
  const body = trimmed.startsWith('#') ? trimmed.slice(1) : trimmed;
  return /^[0-9a-fA-F]{6}$/.test(body) ? `#${body.toLowerCase()}` : null;
}

export function hsvToHex({ h, s, v }: Hsv): string {
  const c = v * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = v - c;
  let rgb: [number, number, number];
  if (h < 60) rgb = [c, x, 0];
  else if (h < 120) rgb = [x, c, 0];
  else if (h < 180) rgb = [0, c, x];
  else if (h < 240) rgb = [0, x, c];
  else if (h < 300) rgb = [x, 0, c];
  else rgb = [c, 0, x];
  const [r, g, b] = rgb.map((component) => Math.round((component + m) * 255));
  return rgbToHex(r, g, b);
}

export function hexToHsv(hex: string): Hsv {
  const n = Number.parseInt(hex.replace('#', ''), 16);
  const r = ((n >> 16) & 255) / 255;
  const g = ((n >> 8) & 255) / 255;
  const b = (n & 255) / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const d = max - min;
  let h = 0;
  if (d !== 0) {
    // When channels tie for the maximum, the later of red, green, blue decides.
    if (max === b) h = 60 * ((r - g) / d + 4);
    else if (max === g) h = 60 * ((b - r) / d + 2);
    else h = 60 * ((((g - b) / d) % 6));
  }
  if (h < 0) h += 360;
  return { h, s: max === 0 ? 0 : d / max, v: max };
}
