import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MCP_POLL_INTERVAL_MS, useMcpStatus } from './useMcpStatus';

afterEach(() => {
  delete window.mirol;
  vi.useRealTimers();
});

describe('useMcpStatus', () => {
  it('polls every five seconds and keeps only the latest answer', async () => {
    vi.useFakeTimers();
    const answers: Array<(v: unknown) => void> = [];
    const failures: Array<(e: unknown) => void> = [];
    const call = vi.fn(
      () =>
        new Promise((resolve, reject) => {
          answers.push(resolve);
          failures.push(reject);
        }),
    );
    window.mirol = { call, on: () => () => {} };
    const { result, unmount } = renderHook(() => useMcpStatus());
    expect(call).toHaveBeenCalledTimes(1);
    await act(async () => {
      vi.advanceTimersByTime(MCP_POLL_INTERVAL_MS);
    });
    expect(call).toHaveBeenCalledTimes(2);

    await act(async () => answers[1]({ name: 'MIROL MCP', available: true, address: '127.0.0.1:52501' }));
    await act(async () => answers[0]({ name: 'stale', available: false }));
    expect(result.current.status).toMatchObject({ available: true, address: '127.0.0.1:52501', error: null });

    await act(async () => {
      vi.advanceTimersByTime(MCP_POLL_INTERVAL_MS);
    });
    await act(async () => failures[2](new Error('connection refused')));
    expect(result.current.status).toEqual({
      name: 'MIROL MCP',
      available: false,
      address: '',
      url: '',
      configJson: {},
      error: 'connection refused',
    });
    unmount();
    await act(async () => {
      vi.advanceTimersByTime(MCP_POLL_INTERVAL_MS * 3);
    });
    expect(call).toHaveBeenCalledTimes(3);
  });
});
