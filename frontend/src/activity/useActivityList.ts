import { useCallback, useEffect, useRef, useState } from 'react';
import { ACTIVITY_EVENT, dispatch, errorText, subscribe, type ActivityEntry } from '../bridge';
import { readEntries, readEntry, withEntry } from './logic';

export type ListPhase = 'loading' | 'ready' | 'failed';

// The journal as the view shows it: read when the view opens and after each undo, with the
// entries that events bring in between added at the top.
export function useActivityList() {
  const [entries, setEntries] = useState<ActivityEntry[]>([]);
  const [phase, setPhase] = useState<ListPhase>('loading');
  const [error, setError] = useState('');
  const ticket = useRef(0);
  // Entries heard of while a read travels, which its answer may predate.
  const arrived = useRef<ActivityEntry[]>([]);

  const reload = useCallback(async () => {
    const mine = ++ticket.current;
    arrived.current = [];
    try {
      const read = readEntries(await dispatch('list_activity'));
      if (mine !== ticket.current) return;
      setEntries(arrived.current.reduce(withEntry, read));
      setPhase('ready');
    } catch (failure) {
      if (mine !== ticket.current) return;
      setError(errorText(failure));
      setPhase('failed');
    }
  }, []);

  useEffect(() => {
    void reload();
    const off = subscribe(ACTIVITY_EVENT, (raw) => {
      const entry = readEntry(raw);
      if (!entry.id) return;
      arrived.current.push(entry);
      setEntries((list) => withEntry(list, entry));
    });
    return () => {
      ticket.current++;
      off();
    };
  }, [reload]);

  return { entries, phase, error, reload };
}
