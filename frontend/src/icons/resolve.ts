import type { IconCatalog, IconEntry } from './catalog';
import { iconBackground } from './iconColors';
import { titleSeed } from './naming';

export interface IconSource {
  title: string;
  icon: string | null;
  iconColor: string | null;
}

export function resolveIconEntry(catalog: IconCatalog, project: IconSource): IconEntry | undefined {
  const wanted = project.icon === 'audio' ? 'audio-lines' : project.icon;
  const found = wanted ? catalog.byValue.get(wanted) : undefined;
  if (found) return found;
  if (catalog.entries.length === 0) return undefined;
  return catalog.entries[titleSeed(project.title) % catalog.entries.length];
}

export function resolveIconBackground(project: IconSource): string {
  return iconBackground(project.iconColor, titleSeed(project.title));
}
