import type { Config } from '../bridge';

// The names of the categories that left the catalogue while the window was open (an agent or
// another window deleted them), so that what still points at one can say which it was.
const removedNames = new Map<string, string>();

export function noteRemovedCategories(before: Config, after: Config): void {
  const kept = new Set(after.categories.map((c) => c.id));
  for (const category of before.categories) {
    if (!kept.has(category.id)) removedNames.set(category.id, category.name);
  }
  for (const id of kept) removedNames.delete(id);
}

export function removedCategoryName(id: string): string | undefined {
  return removedNames.get(id);
}
