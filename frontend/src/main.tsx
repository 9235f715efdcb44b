import './index.css';
import { createAppStore, type Notifier } from './state/appStore';

// Messages go through the toaster, which comes with the interface code; a message asked for
// before that has arrived is shown once it has.
const notify: Notifier = {
  success: (message, action) => void import('./state/toast').then((toast) => toast.notify.success(message, action)),
  error: (message) => void import('./state/toast').then((toast) => toast.notify.error(message)),
  info: (message) => void import('./state/toast').then((toast) => toast.notify.info(message)),
};

// This entry holds only the application state and the bridge: the first load of the
// configuration leaves as soon as it has run, and its answer travels while React and the
// board are fetched and compiled.
const store = createAppStore(notify);
store.start();
void import('./mount').then(({ mount }) => mount(store));
