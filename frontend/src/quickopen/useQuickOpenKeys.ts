import { useEffect } from 'react';

function typingTarget(element: Element | null): boolean {
  if (!(element instanceof HTMLElement)) return false;
  return element.isContentEditable || element.closest('input, textarea, select, [contenteditable="true"]') !== null;
}

// The caret goes into the palette's field even when the page itself had lost the focus
// (after the window was raised, or a Tab that left the page).
export function focusPaletteField(): boolean {
  const field = document.querySelector<HTMLInputElement>('[data-quick-open-field]');
  if (!field) return false;
  window.focus();
  field.focus();
  return true;
}

// Ctrl+K (Cmd+K on a Mac) anywhere, and "/" when no text field has the focus, open the palette
// over the board; not while another dialog is open, whose keys are its own.
export function useQuickOpenKeys(open: () => void): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing) return;
      const commandK =
        (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'k';
      const slash =
        event.key === '/' && !event.ctrlKey && !event.metaKey && !event.altKey && !typingTarget(document.activeElement);
      if (!commandK && !slash) return;
      if (commandK && focusPaletteField()) {
        event.preventDefault();
        return;
      }
      if (document.querySelector('[role="dialog"], [role="alertdialog"]')) return;
      event.preventDefault();
      open();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [open]);
}
