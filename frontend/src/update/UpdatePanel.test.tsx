import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { UpdatePanel } from './UpdatePanel';

type Handler = (data: unknown) => void;

// A stand-in for the desktop shell: answers calls from a table and lets the test publish the
// manager's events.
function fakeDesktop(answers: Record<string, (...args: unknown[]) => Promise<unknown>>) {
  const handlers = new Map<string, Set<Handler>>();
  const call = vi.fn((method: string, ...args: unknown[]) => {
    const answer = answers[method];
    return answer ? answer(...args) : Promise.reject(new Error(`unexpected ${method}`));
  });
  window.mirol = {
    call,
    on(event, handler) {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return () => handlers.get(event)!.delete(handler);
    },
  };
  const emit = (event: string, data?: unknown) =>
    act(() => {
      for (const handler of handlers.get(event) ?? []) handler(data);
    });
  const listeners = () => [...handlers.values()].reduce((n, set) => n + set.size, 0);
  return { call, emit, listeners };
}

const status = (fields: Record<string, unknown>) => Promise.resolve({ currentVersion: '1.0.0', ...fields });

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

afterEach(() => {
  delete window.mirol;
});

const button = () => screen.getByRole('button');

describe('UpdatePanel', () => {
  it('is not shown in the web preview', () => {
    const { container } = render(<UpdatePanel language="zh-CN" version="1.0.0" />);
    expect(container.innerHTML).toBe('');
  });

  it('checks, downloads with progress from events, and offers the restart', async () => {
    const check = deferred<unknown>();
    const download = deferred<unknown>();
    const desktop = fakeDesktop({
      update_status: () => status({ state: 'idle' }),
      check_for_updates: () => check.promise,
      download_update: () => download.promise,
    });
    render(<UpdatePanel language="zh-CN" version="1.0.0" />);
    expect(await screen.findByText('当前版本 1.0.0')).toBeTruthy();

    await userEvent.click(button());
    expect(button().hasAttribute('disabled')).toBe(true);
    expect(button().textContent).toContain('正在检查更新…');
    await act(async () =>
      check.resolve({
        state: 'available',
        currentVersion: '1.0.0',
        availableVersion: '1.1.0',
        notes: 'line one\nline two',
        artifactSize: 2 * 1024 * 1024,
      }),
    );
    expect(button().textContent).toContain('下载并安装');
    expect(screen.getByText('发现新版本 1.1.0')).toBeTruthy();
    expect(screen.getByTestId('update-notes').textContent).toBe('line one\nline two');
    expect(screen.getByText('2.0 MB')).toBeTruthy();

    await userEvent.click(button());
    desktop.emit('mirol:updater:download-started', { version: '1.1.0' });
    desktop.emit('mirol:updater:download-progress', { written: 0, total: 0, rate: 0 });
    expect(screen.queryByTestId('update-percent')).toBeNull();
    expect(screen.getByTestId('update-bar').style.width).toBe('35%');
    desktop.emit('mirol:updater:download-progress', { written: 150, total: 100, rate: 10 });
    expect(screen.getByTestId('update-percent').textContent).toContain('100%');
    expect(screen.getByTestId('update-bar').style.width).toBe('100%');
    desktop.emit('mirol:updater:installing', { version: '1.1.0' });
    expect(button().textContent).toContain('正在安装更新…');
    desktop.emit('mirol:updater:update-ready', { version: '1.1.0' });
    await act(async () => download.resolve({ state: 'ready', currentVersion: '1.0.0', availableVersion: '1.1.0' }));
    expect(screen.getAllByText('更新已下载，重启后生效。')).toHaveLength(1);
    expect(button().textContent).toContain('重启并更新');
    expect(button().hasAttribute('disabled')).toBe(false);
    expect(desktop.call.mock.calls.map((c) => c[0])).toEqual(['update_status', 'check_for_updates', 'download_update']);
  });

  it('shows a failed restart in the error box and checks again on retry', async () => {
    const desktop = fakeDesktop({
      update_status: () => status({ state: 'ready', availableVersion: '1.1.0' }),
      restart_to_update: () => Promise.reject(new Error('updater: helper did not signal readiness')),
      check_for_updates: () => status({ state: 'up-to-date' }),
    });
    render(<UpdatePanel language="zh-CN" version="1.0.0" />);
    await userEvent.click(await screen.findByRole('button', { name: /重启并更新/ }));
    // No sentence names this kind for certain: the text itself is the message, shown once.
    expect(screen.getByTestId('update-failure').textContent).toBe('updater: helper did not signal readiness');
    expect(screen.queryByTestId('update-failure-details')).toBeNull();
    expect(button().textContent).toContain('重试');
    await userEvent.click(button());
    expect(await screen.findAllByText('已是最新版本')).toHaveLength(1);
    expect(desktop.call).toHaveBeenLastCalledWith('check_for_updates');
  });

  it('shows error events, or a plain failure for one without message, in the chosen language', async () => {
    const desktop = fakeDesktop({ update_status: () => Promise.reject(new Error('update service unavailable')) });
    render(<UpdatePanel language="en-US" version="1.0.0" />);
    await screen.findByRole('alert');
    expect(screen.getByTestId('update-failure').textContent).toBe('This build does not update itself.');
    expect(screen.getByText('Details')).toBeTruthy();
    expect(button().textContent).toContain('Retry');
    desktop.emit('mirol:updater:error', { stage: 'download' });
    expect(screen.getByTestId('update-failure').textContent).toBe('update failed');
    desktop.emit('mirol:updater:no-update');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(button().textContent).toContain('Check for updates');
  });

  it('shows the check on a retry that fails at once, then the failure in the interface language', async () => {
    const offline = 'updater: all providers failed: endpoint: fetch manifest: Could not resolve host: updates.example';
    fakeDesktop({
      update_status: () => status({ state: 'error', error: offline }),
      check_for_updates: () => Promise.reject(new Error(offline)),
    });
    render(<UpdatePanel language="zh-CN" version="1.0.0" />);
    expect((await screen.findByTestId('update-failure')).textContent).toBe('无法连接更新服务器，请检查网络后重试。');
    await userEvent.click(button());
    expect(button().textContent).toContain('正在检查更新…');
    expect(screen.queryByRole('alert')).toBeNull();
    expect((await screen.findByTestId('update-failure')).textContent).toBe('无法连接更新服务器，请检查网络后重试。');
    expect(screen.getByTestId('update-failure-details').textContent).toBe(offline);
    expect(button().textContent).toContain('重试');
  });

  it('stops following the events once it goes away', async () => {
    const desktop = fakeDesktop({ update_status: () => status({ state: 'idle' }) });
    const { unmount } = render(<UpdatePanel language="zh-CN" version="1.0.0" />);
    await screen.findByText('当前版本 1.0.0');
    expect(desktop.listeners()).toBe(9);
    unmount();
    expect(desktop.listeners()).toBe(0);
  });
});
