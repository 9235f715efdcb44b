import { describe, expect, it, vi } from 'vitest';
import { MissingFolders } from './missingFolders';

function checker(gone: Set<string>) {
  const asked: string[][] = [];
  const runs: (() => void)[] = [];
  const missing = new MissingFolders(
    async (paths) => {
      asked.push(paths);
      return paths.filter((p) => gone.has(p));
    },
    (run) => runs.push(run),
  );
  const flush = async () => {
    while (runs.length > 0) runs.shift()!();
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  return { missing, asked, flush };
}

describe('MissingFolders', () => {
  it('asks once for the paths on screen, in one batch, and tells only the watchers whose answer changed', async () => {
    const gone = new Set(['/gone']);
    const { missing, asked, flush } = checker(gone);
    const told: string[] = [];
    missing.watch('/here', () => told.push('/here'));
    missing.watch('/gone', () => told.push('/gone'));
    const offScrolled = missing.watch('/scrolled-away', () => told.push('/scrolled-away'));
    offScrolled();
    expect(missing.isMissing('/gone')).toBe(false); // unknown counts as present; drawing never waits
    await flush();
    expect(asked).toEqual([['/here', '/gone']]);
    expect(told).toEqual(['/gone']);
    expect(missing.isMissing('/gone')).toBe(true);

    // Scrolled back into view: the answer is remembered.
    missing.watch('/gone', () => {});
    await flush();
    expect(asked).toHaveLength(1);
  });

  it('asks again on refresh (the window gained the focus) and clears a folder that came back', async () => {
    const gone = new Set(['/a']);
    const { missing, asked, flush } = checker(gone);
    let changes = 0;
    missing.watch('/a', () => changes++);
    await flush();
    expect(missing.isMissing('/a')).toBe(true);
    gone.delete('/a');
    missing.refresh();
    await flush();
    expect(asked).toEqual([['/a'], ['/a']]);
    expect(missing.isMissing('/a')).toBe(false);
    expect(changes).toBe(2);
  });

  it('looks again every few seconds while the window is shown, and not while it is hidden', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    try {
      const gone = new Set<string>();
      const { missing, asked, flush } = checker(gone);
      missing.watch('/a', () => {});
      await flush();
      let shown = true;
      const stop = missing.refreshWhileShown(5000, () => shown);
      gone.add('/a');
      vi.advanceTimersByTime(5000);
      await flush();
      expect(missing.isMissing('/a')).toBe(true);
      shown = false;
      vi.advanceTimersByTime(15000);
      await flush();
      expect(asked).toHaveLength(2);
      stop();
    } finally {
      vi.useRealTimers();
    }
  });
});
