import type { Config } from '../../bridge';
import { categoryDisplayName, type Translate } from '../../i18n';
import { notify, restoreCategory, type AppStore } from '../../state';
import type { CategoryActions } from '../useCategoryActions';

export interface DeleteCategoryDeps {
  // The configuration the person confirmed against: undo puts back what they saw.
  config: Config;
  store: Pick<AppStore, 'restore'>;
  categories: Pick<CategoryActions, 'remove'>;
  t: Translate;
}

// Deletes a category and offers to undo it: the category returns at its place, with the
// projects that were in it. A failure is passed on, with nothing offered.
export async function deleteCategory(id: string, { config, store, categories, t }: DeleteCategoryDeps): Promise<void> {
  const index = config.categories.findIndex((c) => c.id === id);
  const category = config.categories[index];
  const members = config.projects.filter((p) => p.categoryId === id).map((p) => p.id);
  await categories.remove(id);
  if (!category) return;
  const name = categoryDisplayName(category, t);
  notify.success(t('categoryDeleted', { name }), {
    label: t('undo'),
    run: () =>
      void store
        .restore((c) => restoreCategory(c, category, index, members), t('categoryRestored', { name }))
        .catch(() => {}),
  });
}
