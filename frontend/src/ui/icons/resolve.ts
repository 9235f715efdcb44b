import type { IconCatalog, IconEntry } from './catalog';
import { iconBackground } from './iconColors';
import { titleSeed } from './naming';

export interface IconSource {
  title: string;
  icon: string | null;
  iconColor: string | null;
}

// Glyphs that draw a single dot and nothing else: fine when chosen on purpose, but a project
// given one by its title's seed shows what looks like an empty tile. The icon test renders the
// whole catalogue and keeps this list exact.
export const SINGLE_DOT_GLYPHS: ReadonlySet<string> = new Set(['dot', 'signal-zero', 'wifi-zero']);

const seededPools = new WeakMap<IconCatalog, IconEntry[]>();

function seededPool(catalog: IconCatalog): IconEntry[] {
  let pool = seededPools.get(catalog);
  if (!pool) {
    pool = catalog.entries.filter((e) => !SINGLE_DOT_GLYPHS.has(e.value));
    seededPools.set(catalog, pool);
  }
  return pool;
}

export function resolveIconEntry(catalog: IconCatalog, project: IconSource): IconEntry | undefined {
  const wanted = project.icon === 'audio' ? 'audio-lines' : project.icon;
  const found = wanted ? catalog.byValue.get(wanted) : undefined;
  if (found) return found;
  const pool = seededPool(catalog);
  if (pool.length === 0) return undefined;
  return pool[titleSeed(project.title) % pool.length];
}

export function resolveIconBackground(project: IconSource): string {
  return iconBackground(project.iconColor, titleSeed(project.title));
}
