export * from './appStore';
export * from './context';
export { notify, toastNotifier } from './toast';
