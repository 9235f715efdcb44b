export { ActivityToasts } from './ActivityToasts';
