import { errorText, type Project } from '../bridge';
import type { Translate } from '../i18n';
import { notify, REVISION_CONFLICT, type AppStore } from '../state';

export type ImportOutcome = { kind: 'done'; added: number } | { kind: 'conflict' } | { kind: 'failed'; error: string };

// The dialog's one write: every ticked folder in one change against the revision its present
// folders were marked with. Success is announced here; a refusal is handed back so the dialog
// stays open with its ticks.
export async function importDiscoveredFolders(
  store: Pick<AppStore, 'importDiscovered'>,
  projects: Project[],
  expected: string,
  t: Translate,
): Promise<ImportOutcome> {
  try {
    const added = await store.importDiscovered(projects, expected);
    if (added === 0) notify.info(t('foldersAlreadyExist'));
    else notify.success(t('importedProjects', { count: added }));
    return { kind: 'done', added };
  } catch (error) {
    const text = errorText(error);
    return text.includes(REVISION_CONFLICT) ? { kind: 'conflict' } : { kind: 'failed', error: text };
  }
}
