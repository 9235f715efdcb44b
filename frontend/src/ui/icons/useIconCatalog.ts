import { useSyncExternalStore } from 'react';
import type { IconCatalog } from './catalog';

let loaded: IconCatalog | null = null;
let loading: Promise<IconCatalog> | null = null;
const listeners = new Set<() => void>();

export function loadIconCatalog(): Promise<IconCatalog> {
  if (loaded) return Promise.resolve(loaded);
  loading ??= import('./catalog').then((m) => {
    loaded = m.catalog;
    for (const listener of listeners) listener();
    return loaded;
  });
  return loading;
}

// Starts after the next paint, so the board's first frame never waits for the glyph set.
function loadAfterPaint() {
  if (loaded || loading) return;
  if (typeof requestAnimationFrame === 'undefined') {
    void loadIconCatalog();
    return;
  }
  requestAnimationFrame(() => setTimeout(() => void loadIconCatalog(), 0));
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  loadAfterPaint();
  return () => {
    listeners.delete(listener);
  };
}

const current = () => loaded;

export function useIconCatalog(): IconCatalog | null {
  return useSyncExternalStore(subscribe, current, current);
}
