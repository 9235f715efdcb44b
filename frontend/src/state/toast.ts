import { toast } from 'sonner';
import type { Notifier } from './appStore';

export const toastNotifier: Notifier = {
  success: (message) => void toast.success(message),
  error: (message) => void toast.error(message),
  info: (message) => void toast.info(message),
};

export const notify = toastNotifier;
