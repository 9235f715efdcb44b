import { useEffect, useRef } from 'react';
import {
  dispatch,
  errorText,
  FILES_DROPPED,
  findFolderCommands,
  folderProject,
  subscribe,
  type CommandsByPath,
  type DirInfo,
  type Project,
} from '../bridge';
import type { Translate } from '../i18n';
import { importProjects, notify, type AppStore, type ProjectImporter } from '../state';
import type { BoardView } from './logic';

// One new project per dropped folder, with the commands it declares; it joins the category
// being viewed, if any.
export function projectsFromFolders(
  folders: DirInfo[],
  view: BoardView,
  windows: boolean,
  found: CommandsByPath = new Map(),
): Project[] {
  const categoryId = view.kind === 'category' ? view.id : null;
  return folders.map((folder) => folderProject(folder, categoryId, windows, found.get(folder.path)));
}

export async function importDroppedFolders(
  paths: unknown,
  view: BoardView,
  windows: boolean,
  store: ProjectImporter,
  t: Translate,
): Promise<void> {
  const list = Array.isArray(paths) ? paths.filter((p): p is string => typeof p === 'string') : [];
  try {
    const folders = await dispatch('filter_dirs', { paths: list });
    if (folders.length === 0) {
      notify.error(t('invalidFolderDrop'));
      return;
    }
    const found = await findFolderCommands(folders.map((folder) => folder.path));
    const added = await importProjects(store, projectsFromFolders(folders, view, windows, found));
    if (added === 0) notify.info(t('foldersAlreadyExist'));
    else notify.success(t('importedProjects', { count: added }));
  } catch (error) {
    notify.error(t('importProjectsFailed', { error: errorText(error) }));
  }
}

// Folders dropped on the window (desktop app only). The subscription is renewed with the
// selected view, so the projects go to the category selected at the moment of the drop.
export function useFolderImport(view: BoardView, windows: boolean, store: AppStore, t: Translate) {
  const tRef = useRef(t);
  tRef.current = t;
  useEffect(
    () => subscribe(FILES_DROPPED, (paths) => void importDroppedFolders(paths, view, windows, store, tRef.current)),
    [view, windows, store],
  );
}
