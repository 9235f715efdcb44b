export * from './appStore';
export * from './context';
export { notify } from './toast';
