export * from './appStore';
export * from './context';
export { notify } from './toast';
export { Toaster } from './Toaster';
export { importProjects, type ProjectImporter } from './importProjects';
export { MissingFolders, useFolderMissing } from './missingFolders';
export * from './merge';
export { clashTexts } from './clashTexts';
export { restoreProject, restoreCategory } from './restore';
