// Loaded on demand: the board paints first, the dialog's code arrives when the gear is pressed.
export type { SettingsDialogProps } from './SettingsDialog';
