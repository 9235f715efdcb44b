import { useEffect, useState } from 'react';
import { dispatch, proposedEditors, readEditor, type Editor } from '../bridge';

export interface EditorSuggestions {
  editors: Editor[];
  // Whether they were found on this machine, rather than the well-known fallbacks.
  installed: boolean;
}

const none: EditorSuggestions = { editors: [], installed: false };

// The editors the settings suggest when they open on an empty editor list: the ones installed
// on this machine, asked once per opening (the back end searches off the window's thread), or
// the well-known ones when none is found. Windows suggests none.
export function useEditorSuggestions(wanted: boolean, windows: boolean): EditorSuggestions {
  const [suggestions, setSuggestions] = useState<EditorSuggestions>(none);

  useEffect(() => {
    if (!wanted || windows) return;
    let alive = true;
    const fallback = { editors: proposedEditors(false), installed: false };
    dispatch('list_installed_editors').then(
      (result) => {
        if (!alive) return;
        const found = Array.isArray(result)
          ? result.filter((e) => e && typeof e === 'object').map((e) => readEditor(e as unknown as Record<string, unknown>))
          : [];
        const usable = found.filter((e) => e.command.trim() !== '');
        setSuggestions(usable.length > 0 ? { editors: usable, installed: true } : fallback);
      },
      () => alive && setSuggestions(fallback),
    );
    return () => {
      alive = false;
    };
  }, [wanted, windows]);

  return suggestions;
}
