import { useCallback, useEffect, useRef, useState } from 'react';
import { DISCOVER_DONE, DISCOVER_PROGRESS, dispatch, errorText, subscribe, type FoundFolder, type ScanDone, type ScanOptions, type ScanProgress } from '../bridge';

export interface ScanState {
  running: boolean;
  seen: number;
  found: number;
  unreadable: number;
  // Set when the last scan ended: stopped by the user, or failed with this text.
  stopped: boolean;
  error: string | null;
}

const IDLE: ScanState = { running: false, seen: 0, found: 0, unreadable: 0, stopped: false, error: null };

type ScanEvent = { kind: 'progress'; data: ScanProgress } | { kind: 'done'; data: ScanDone };

// One repository scan at a time, run by the back end; findings stream to onFound as they come.
// Leaving (the dialog closing) stops a scan that still runs.
export function useRepositoryScan(onFound: (folders: FoundFolder[]) => void) {
  const [state, setState] = useState<ScanState>(IDLE);
  const scanId = useRef<string | null>(null);
  const starting = useRef(false);
  // Events of a scan whose id has not come back yet: the scan may report before its start does.
  const early = useRef<ScanEvent[]>([]);
  const found = useRef(onFound);
  found.current = onFound;

  const handle = useCallback((event: ScanEvent) => {
    if (event.kind === 'progress') {
      const { data } = event;
      if (data.repositories.length > 0) found.current(data.repositories);
      setState((s) => ({ ...s, seen: data.seen, found: data.found, unreadable: data.unreadable }));
    } else {
      const { data } = event;
      scanId.current = null;
      setState({
        running: false,
        seen: data.seen,
        found: data.found,
        unreadable: data.unreadable,
        stopped: data.cancelled,
        error: data.error,
      });
    }
  }, []);

  useEffect(() => {
    const route = (kind: ScanEvent['kind']) => (raw: unknown) => {
      const event = { kind, data: raw } as ScanEvent;
      const id = (raw as { scan?: string } | null)?.scan;
      if (id !== undefined && id === scanId.current) handle(event);
      else if (starting.current) early.current.push(event);
    };
    const offProgress = subscribe(DISCOVER_PROGRESS, route('progress'));
    const offDone = subscribe(DISCOVER_DONE, route('done'));
    return () => {
      offProgress();
      offDone();
      if (scanId.current) void dispatch('cancel_repository_scan', { scanId: scanId.current }).catch(() => {});
      scanId.current = null;
    };
  }, [handle]);

  const start = useCallback(
    async (roots: string[], options: ScanOptions) => {
      if (scanId.current || starting.current) return;
      starting.current = true;
      early.current = [];
      setState({ ...IDLE, running: true });
      try {
        const id = await dispatch('start_repository_scan', { roots, options });
        scanId.current = id;
        for (const event of early.current) if (event.data.scan === id) handle(event);
      } catch (error) {
        setState({ ...IDLE, error: errorText(error) });
      } finally {
        starting.current = false;
        early.current = [];
      }
    },
    [handle],
  );

  const stop = useCallback(() => {
    if (scanId.current) void dispatch('cancel_repository_scan', { scanId: scanId.current }).catch(() => {});
  }, []);

  return { state, start, stop };
}
