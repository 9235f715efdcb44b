export * from './translate';
export { zhCN } from './zh-CN';
export { enUS } from './en-US';
