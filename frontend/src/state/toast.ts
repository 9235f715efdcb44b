import { toast } from 'sonner';
import type { Notifier } from './appStore';

// The one way screens and the application state show messages: bottom centre, at most three.
export const notify: Notifier = {
  success: (message) => void toast.success(message),
  error: (message) => void toast.error(message),
  info: (message) => void toast.info(message),
};
