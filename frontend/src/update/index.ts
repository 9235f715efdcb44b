export { UpdatePanel, type UpdatePanelProps } from './UpdatePanel';
