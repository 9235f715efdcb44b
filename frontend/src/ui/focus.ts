import { useEffect, useMemo, useRef } from 'react';

const TABBABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function tabbables(root: ParentNode): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(TABBABLE)).filter(
    (element) => element.tabIndex >= 0 && element.getClientRects().length > 0 && !element.closest('[inert]'),
  );
}

// The window has nothing outside the page to take the focus: Tab past the last control and
// Shift+Tab before the first go round to the other end instead of leaving the page, after
// which no key would show the focus anywhere. Open dialogs keep their own cycle.
export function useFocusCycle(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Tab' || event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey) return;
      if (document.querySelector('[role="dialog"], [role="alertdialog"], [role="menu"]')) return;
      const list = tabbables(document.body);
      if (list.length === 0) return;
      const first = list[0]!;
      const last = list[list.length - 1]!;
      const active = document.activeElement as HTMLElement | null;
      const outside = !active || active === document.body || !list.includes(active);
      if (event.shiftKey && (active === first || outside)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (active === last || outside)) {
        event.preventDefault();
        first.focus();
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}

// A dialog that is mounted for its opening gives the focus back to the control that opened
// it once it is gone.
export function useReturnFocus() {
  const opener = useRef<HTMLElement | null>(null);
  return useMemo(
    () => ({
      remember() {
        let active = document.activeElement;
        // An item of a menu goes with its menu: the control that opened the menu takes it back.
        if (active instanceof HTMLElement && active.closest('[role="menu"]')) {
          active = document.querySelector('[aria-haspopup="menu"][aria-expanded="true"]');
        }
        opener.current = active instanceof HTMLElement && active !== document.body ? active : null;
      },
      restore() {
        const element = opener.current;
        opener.current = null;
        if (!element) return;
        // After the dialog's own focus handling has run on its way out.
        setTimeout(() => {
          if (element.isConnected) element.focus();
        }, 0);
      },
    }),
    [],
  );
}
