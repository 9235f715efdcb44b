import { useEffect } from 'react';
import { QUICK_OPEN_REQUESTED, subscribe } from '../bridge';
import { focusPaletteField } from './useQuickOpenKeys';

// The fragment of the start page when Mirol was started to open the palette.
export const QUICK_OPEN_FRAGMENT = '#quick-open';

// A desktop shortcut opens the palette from anywhere: at start through the page's fragment,
// and while the window runs through an event from the second start.
export function useQuickOpenRequests(open: () => void): void {
  useEffect(() => {
    if (window.location.hash === QUICK_OPEN_FRAGMENT) {
      try {
        history.replaceState(null, '', window.location.pathname + window.location.search);
      } catch {
        // A page loaded from memory may refuse; the fragment then stays, which is harmless.
      }
      open();
    }
    return subscribe(QUICK_OPEN_REQUESTED, () => {
      if (focusPaletteField()) return;
      // Another dialog keeps its keys; the palette waits for it to close.
      if (document.querySelector('[role="dialog"], [role="alertdialog"]')) return;
      open();
    });
  }, [open]);
}
