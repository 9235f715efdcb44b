export type { IconCatalog, IconEntry } from './catalog';
export * from './naming';
export * from './iconColors';
export * from './resolve';
export * from './useIconCatalog';
export { ProjectIcon } from './ProjectIcon';
