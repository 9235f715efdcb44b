import { useEffect, useState } from 'react';

// The card grid's breakpoints: one column, two from 768 pixels, three from 1,280 pixels.
const BREAKPOINTS = ['(min-width: 1280px)', '(min-width: 768px)'] as const;

function currentColumns(): number {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return 1;
  if (window.matchMedia(BREAKPOINTS[0]).matches) return 3;
  return window.matchMedia(BREAKPOINTS[1]).matches ? 2 : 1;
}

export function useGridColumns(): number {
  const [columns, setColumns] = useState(currentColumns);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const queries = BREAKPOINTS.map((q) => window.matchMedia(q));
    const update = () => setColumns(currentColumns());
    for (const q of queries) q.addEventListener('change', update);
    return () => {
      for (const q of queries) q.removeEventListener('change', update);
    };
  }, []);
  return columns;
}
