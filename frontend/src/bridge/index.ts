export * from './types';
export * from './runtime';
export * from './platform';
export * from './defaults';
export * from './operations';
export * from './dispatch';
export * from './direct';
export * from './preview';
export { newId } from './uuid';
