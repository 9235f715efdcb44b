import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppStateProvider, createAppStore, notify } from '../state';
import { currentMessages, dismissMessage } from '../state/toast';
import { ActivityToasts, BURST_LONGEST_MS, BURST_QUIET_MS } from './ActivityToasts';
import { created, englishConfig, fakeShell, snapshotOf } from './shell.test-helper';

const shown = () => currentMessages().map((m) => `${m.type}: ${m.text} · ${m.action?.label ?? ''}`);

let shell: ReturnType<typeof fakeShell>;
let onView: ReturnType<typeof vi.fn<() => void>>;

function mount(viewing = false) {
  onView = vi.fn<() => void>();
  return render(
    <AppStateProvider store={createAppStore(notify)}>
      <ActivityToasts viewing={viewing} onView={onView} />
    </AppStateProvider>,
  );
}

// The configuration (in English) is in before any event is sent.
async function settle() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

const send = (entry: object) => act(() => shell.emit('mirol-activity', entry));
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
  shell = fakeShell({ load_config: () => snapshotOf(englishConfig([]), 'r1') });
});
afterEach(() => {
  act(() => currentMessages().forEach((m) => dismissMessage(m.id)));
  vi.useRealTimers();
  delete window.mirol;
});

describe('ActivityToasts', () => {
  it('tells a burst once it has been quiet, as one message whose View opens the view', async () => {
    mount();
    await settle();
    for (let i = 1; i <= 12; i++) {
      send(created(`p${i}`));
      wait(500);
    }
    expect(shown()).toEqual([]);
    wait(BURST_QUIET_MS - 500);
    expect(shown()).toEqual(['info: An agent made 12 changes · View']);
    currentMessages()[0]!.action!.run();
    expect(onView).toHaveBeenCalledTimes(1);
    wait(BURST_LONGEST_MS);
    expect(shown()).toHaveLength(1);
  });

  it('tells a single change by its summary, and counts a repeated event once', async () => {
    mount();
    await settle();
    send(created('shop'));
    send(created('shop'));
    wait(BURST_QUIET_MS);
    expect(shown()).toEqual(['info: Claude Code created project shop · View']);
  });

  it("says nothing of the window's own changes, nor while the view is open", async () => {
    const store = createAppStore(notify);
    const view = (viewing: boolean) => (
      <AppStateProvider store={store}>
        <ActivityToasts viewing={viewing} onView={() => {}} />
      </AppStateProvider>
    );
    const { rerender } = render(view(false));
    await settle();
    send(created('shop', { source: 'window', tool: 'undo' }));
    wait(BURST_LONGEST_MS);
    expect(shown()).toEqual([]);

    rerender(view(true));
    send(created('blog', { source: 'cli' }));
    wait(BURST_LONGEST_MS);
    expect(shown()).toEqual([]);

    rerender(view(false));
    send(created('docs', { source: 'cli' }));
    wait(BURST_QUIET_MS);
    expect(shown()).toEqual(['info: Command line created project docs · View']);
  });

  it('does not wait for an agent that never pauses', async () => {
    mount();
    await settle();
    const gap = 500;
    for (let elapsed = 0; elapsed < BURST_LONGEST_MS; elapsed += gap) {
      send(created(`p${elapsed}`));
      wait(gap);
    }
    expect(shown()).toEqual([`info: An agent made ${BURST_LONGEST_MS / gap} changes · View`]);
  });
});
