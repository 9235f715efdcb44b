import { useCallback, useEffect, useReducer, useRef } from 'react';
import { dispatch, errorText, subscribe, type UpdateStatus } from '../bridge';
import {
  applyUpdateEvent,
  initialPanelState,
  readUpdateStatus,
  UPDATE_EVENTS,
  type PanelState,
  type UpdateEvent,
} from './logic';

export const MIN_WORKING_MS = 600;

type Action =
  | { type: 'event'; event: UpdateEvent; data: unknown }
  | { type: 'status'; status: UpdateStatus }
  | { type: 'begin'; state: 'checking' | 'downloading' }
  | { type: 'restarting' }
  | { type: 'settled' }
  | { type: 'failed'; error: string };

function reduce(state: PanelState, action: Action): PanelState {
  switch (action.type) {
    case 'event':
      return applyUpdateEvent(state, action.event, action.data);
    case 'status':
      return { ...state, status: action.status };
    case 'begin':
      return { busy: true, progress: null, status: { ...state.status, state: action.state, error: '' } };
    case 'restarting':
      return { ...state, busy: true };
    case 'settled':
      return { ...state, busy: false };
    case 'failed':
      return { ...state, busy: false, status: { ...state.status, state: 'error', error: action.error } };
  }
}

export interface UpdatePanelModel extends PanelState {
  check: () => Promise<void>;
  download: () => Promise<void>;
  restart: () => Promise<void>;
}

// The manager owns the real state; the panel's copy lives only while the panel is shown and is
// read back from the manager each time it appears.
export function useUpdatePanel(version: string): UpdatePanelModel {
  const [state, send] = useReducer(reduce, version, initialPanelState);
  const shown = useRef(true);
  const sendWhileShown = useCallback((action: Action) => {
    if (shown.current) send(action);
  }, []);

  useEffect(() => {
    shown.current = true;
    const removers = UPDATE_EVENTS.map((event) =>
      subscribe(event, (data) => sendWhileShown({ type: 'event', event, data })),
    );
    dispatch('update_status').then(
      (status) => sendWhileShown({ type: 'status', status: readUpdateStatus(status) }),
      (error) => sendWhileShown({ type: 'failed', error: errorText(error) }),
    );
    return () => {
      shown.current = false;
      for (const remove of removers) remove();
    };
  }, [sendWhileShown]);

  const run = useCallback(
    async (working: 'checking' | 'downloading', call: () => Promise<UpdateStatus>) => {
      sendWhileShown({ type: 'begin', state: working });
      const started = Date.now();
      // A check that fails at once (no network) would flash past unseen and a retry would seem
      // to do nothing: the working state stays long enough to be read before the failure.
      const shownLongEnough = () =>
        new Promise((resolve) => setTimeout(resolve, Math.max(0, MIN_WORKING_MS - (Date.now() - started))));
      try {
        sendWhileShown({ type: 'status', status: readUpdateStatus(await call()) });
        sendWhileShown({ type: 'settled' });
      } catch (error) {
        await shownLongEnough();
        sendWhileShown({ type: 'failed', error: errorText(error) });
      }
    },
    [sendWhileShown],
  );

  const check = useCallback(() => run('checking', () => dispatch('check_for_updates')), [run]);
  const download = useCallback(() => run('downloading', () => dispatch('download_update')), [run]);
  // On success the application quits into the new version, so the panel stays busy.
  const restart = useCallback(async () => {
    sendWhileShown({ type: 'restarting' });
    try {
      await dispatch('restart_to_update');
    } catch (error) {
      sendWhileShown({ type: 'failed', error: errorText(error) });
    }
  }, [sendWhileShown]);

  return { ...state, check, download, restart };
}
