import { useEffect, useRef } from 'react';
import { ACTIVITY_EVENT, subscribe, type ActivityEntry } from '../bridge';
import { categoryDisplayName } from '../i18n';
import { notify, useAppState } from '../state';
import { categoryNamer, isAgentEntry, readEntry, summarize } from './logic';

// An agent's burst of changes is told once it has been quiet this long,
export const BURST_QUIET_MS = 1500;
// or, if it never pauses, this long after its first change.
export const BURST_LONGEST_MS = 10_000;

// One quiet message per burst of agents' changes, never one per change; its View opens the
// activity view. Changes the window made itself, and those made while the view is open (the
// person is already looking at them), are not told.
export function ActivityToasts({ viewing, onView }: { viewing: boolean; onView: () => void }) {
  const { config, t } = useAppState();
  const latest = useRef({ viewing, onView, config, t });
  latest.current = { viewing, onView, config, t };

  useEffect(() => {
    let pending: ActivityEntry[] = [];
    let quiet: ReturnType<typeof setTimeout> | undefined;
    let longest: ReturnType<typeof setTimeout> | undefined;

    const tell = () => {
      clearTimeout(quiet);
      clearTimeout(longest);
      quiet = longest = undefined;
      const burst = pending;
      pending = [];
      const { viewing, config, t } = latest.current;
      if (burst.length === 0 || viewing) return;
      const names = categoryNamer(config.categories, burst, (c) => categoryDisplayName(c, t));
      const text = burst.length === 1 ? summarize(burst[0]!, t, names) : t('activityBurst', { count: burst.length });
      notify.info(text, { label: t('activityView'), run: () => latest.current.onView() });
    };

    const off = subscribe(ACTIVITY_EVENT, (raw) => {
      const entry = readEntry(raw);
      if (!isAgentEntry(entry) || latest.current.viewing) return;
      if (entry.id && pending.some((e) => e.id === entry.id)) return;
      pending.push(entry);
      clearTimeout(quiet);
      quiet = setTimeout(tell, BURST_QUIET_MS);
      longest ??= setTimeout(tell, BURST_LONGEST_MS);
    });
    return () => {
      off();
      clearTimeout(quiet);
      clearTimeout(longest);
    };
  }, []);

  return null;
}
