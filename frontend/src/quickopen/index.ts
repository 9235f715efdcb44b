export { useQuickOpenKeys } from './useQuickOpenKeys';
