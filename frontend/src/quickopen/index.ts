export { useQuickOpenKeys } from './useQuickOpenKeys';
export { useQuickOpenRequests } from './useQuickOpenRequests';
