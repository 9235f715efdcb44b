import { icons, type LucideIcon } from 'lucide-react';
import { compareCodeUnits, iconLabel, iconValue } from './naming';

export interface IconEntry {
  value: string;
  label: string;
  Icon: LucideIcon;
}

export interface IconCatalog {
  entries: IconEntry[];
  byValue: Map<string, IconEntry>;
}

// Kept in its own chunk: the full glyph set is the largest part of the bundle and the board
// can draw its tiles without glyphs until it arrives.
export function buildCatalog(source: Record<string, LucideIcon> = icons): IconCatalog {
  const entries = Object.keys(source)
    .sort(compareCodeUnits)
    .map((name) => ({ value: iconValue(name), label: iconLabel(name), Icon: source[name] }));
  return { entries, byValue: new Map(entries.map((e) => [e.value, e])) };
}

export const catalog = buildCatalog();
