import type { Config, Project } from '../bridge';
import type { Translate } from '../i18n';
import { notify, restoreProject, type AppStore } from '../state';

// Deletes the project and offers to undo it: the record returns at the place it had in the
// configuration the person saw. A failure has been reported by the store and is passed on.
export async function deleteProjectWithUndo(
  store: Pick<AppStore, 'deleteProject' | 'restore'>,
  stored: Project,
  config: Config,
  t: Translate,
): Promise<void> {
  const index = config.projects.findIndex((p) => p.id === stored.id);
  await store.deleteProject(stored.id);
  notify.success(t('projectDeleted', { name: stored.title }), {
    label: t('undo'),
    run: () =>
      void store
        .restore((c) => restoreProject(c, stored, index), t('projectRestored', { name: stored.title }))
        .catch(() => {}),
  });
}
