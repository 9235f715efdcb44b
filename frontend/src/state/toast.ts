import { toast } from 'sonner';
import type { Notifier } from './appStore';

// How long a message that offers to undo stays.
export const UNDO_SECONDS = 8;

// The one way screens and the application state show messages: bottom centre, at most three.
export const notify: Notifier = {
  success: (message, action) =>
    void toast.success(
      message,
      action ? { action: { label: action.label, onClick: action.run }, duration: UNDO_SECONDS * 1000 } : undefined,
    ),
  error: (message) => void toast.error(message),
  info: (message) => void toast.info(message),
};
