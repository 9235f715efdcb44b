import { useEffect, useState } from 'react';

const FIRST_BATCH = 24;
const NEXT_BATCH = 160;

// Large catalogues are drawn a screenful first and the rest over the following frames, so the
// window shows its board as quickly for two thousand projects as for twenty.
export function useProgressiveCount(total: number, resetKey: string): number {
  const [state, setState] = useState({ key: resetKey, count: FIRST_BATCH });
  let count = state.count;
  if (state.key !== resetKey) {
    count = FIRST_BATCH;
    setState({ key: resetKey, count });
  }

  useEffect(() => {
    if (count >= total) return;
    const frame = requestAnimationFrame(() =>
      setState((s) => (s.key === resetKey ? { key: s.key, count: s.count + NEXT_BATCH } : s)),
    );
    return () => cancelAnimationFrame(frame);
  }, [count, total, resetKey]);

  return Math.min(count, total);
}
