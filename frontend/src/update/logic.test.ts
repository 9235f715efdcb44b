import { describe, expect, it } from 'vitest';
import { makeTranslator } from '../i18n';
import {
  failureLines,
  actionFor,
  applyUpdateEvent,
  formatSize,
  initialPanelState,
  progressPercent,
  readUpdateStatus,
  type PanelState,
} from './logic';

describe('update panel display rules', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048575, '1024.0 KB'],
    [1048576, '1.0 MB'],
    [15938355, '15.2 MB'],
  ])('formats %d bytes as %s', (bytes, shown) => {
    expect(formatSize(bytes)).toBe(shown);
  });

  it.each([
    [{ written: 50, total: 200 }, 25],
    [{ written: 1, total: 3 }, 33],
    [{ written: 2, total: 3 }, 67],
    [{ written: 150, total: 100 }, 100],
    [{ written: 5000, total: 0 }, null],
    [null, null],
  ])('progress %o shows %s percent', (progress, percent) => {
    expect(progressPercent(progress)).toBe(percent);
  });

  it.each([
    ['idle', 'check'],
    ['up-to-date', 'check'],
    ['checking', 'check'],
    ['available', 'download'],
    ['ready', 'restart'],
    ['error', 'retry'],
  ])('state %s offers %s', (state, action) => {
    expect(actionFor(state)).toBe(action);
  });
});

describe('update events', () => {
  it('keeps release fields an event leaves out and takes the ones it carries', () => {
    let panel = applyUpdateEvent(initialPanelState('1.0.0'), 'mirol:updater:update-available', {
      version: '1.1.0',
      name: 'Spring',
      notes: 'Faster board',
      publishedAt: '2026-03-01T10:00:00Z',
      artifact: { filename: 'mirol', size: 4096 },
    });
    panel = applyUpdateEvent({ ...panel, status: { ...panel.status, error: 'old' } }, 'mirol:updater:update-available', {
      version: '1.2.0',
      notes: '',
      artifact: { filename: 'mirol' },
    });
    expect(panel.status).toMatchObject({
      state: 'available',
      availableVersion: '1.2.0',
      releaseName: 'Spring',
      notes: 'Faster board',
      artifactSize: 4096,
      publishedAt: '2026-03-01T10:00:00Z',
      error: '',
    });
  });

  it('walks a download through its states and clears old progress when a new one starts', () => {
    let panel: PanelState = { ...initialPanelState('1.0.0'), progress: { written: 9, total: 9 } };
    panel = applyUpdateEvent(panel, 'mirol:updater:download-started', { version: '1.1.0' });
    expect(panel.progress).toBeNull();
    expect(panel.status.state).toBe('downloading');
    panel = applyUpdateEvent(panel, 'mirol:updater:download-progress', { written: 10, total: 40, rate: 3.5 });
    expect(panel.progress).toEqual({ written: 10, total: 40 });
    const steps = [
      ['mirol:updater:download-complete', 'verifying'],
      ['mirol:updater:verifying', 'verifying'],
      ['mirol:updater:installing', 'installing'],
      ['mirol:updater:update-ready', 'ready'],
    ] as const;
    for (const [event, state] of steps) {
      panel = applyUpdateEvent(panel, event, { version: '1.1.0' });
      expect(panel.status.state).toBe(state);
    }
    expect(panel.status.availableVersion).toBe('1.1.0');
  });

  it('shows the message of an error event, or a plain failure without one', () => {
    const start = initialPanelState('1.0.0');
    expect(applyUpdateEvent(start, 'mirol:updater:error', { stage: 'verify', message: 'bad signature' }).status)
      .toMatchObject({ state: 'error', error: 'bad signature' });
    expect(applyUpdateEvent(start, 'mirol:updater:error', { stage: 'check' }).status.error).toBe('update failed');
    expect(applyUpdateEvent(start, 'mirol:updater:error', null).status.error).toBe('update failed');
  });

  it('reads a status whose empty fields the manager left out', () => {
    expect(readUpdateStatus({ state: 'up-to-date', currentVersion: '1.0.0', checkedAt: '2026-01-01T00:00:00Z' }))
      .toEqual({
        state: 'up-to-date',
        currentVersion: '1.0.0',
        availableVersion: '',
        releaseName: '',
        notes: '',
        publishedAt: '',
        artifactSize: 0,
        error: '',
        checkedAt: '2026-01-01T00:00:00Z',
      });
  });
});

describe('failure sentences', () => {
  const t = makeTranslator('zh-CN');
  const offline = '无法连接更新服务器，请检查网络后重试。';
  // A sentence of its own only where the text names its kind for certain; any other text is
  // shown as it is, since a guessed sentence would tell the user something untrue.
  it.each([
    ['updater: all providers failed: endpoint: endpoint: fetch manifest: Could not resolve host: updates.example', offline],
    ['endpoint: download: Failed to connect to updates.example port 443 after 3 ms: Connection refused', offline],
    ['updater: all providers failed: endpoint: fetch manifest: SSL certificate problem: self-signed certificate', '无法与更新服务器建立安全连接。'],
    ['endpoint: manifest request failed: HTTP 500', '更新服务器返回了错误 HTTP 500。'],
    ['endpoint: download: HTTP 404', '更新服务器返回了错误 HTTP 404。'],
    ['endpoint: download: exchange took longer than 30000 ms', '下载更新失败。'],
    ['updater: ed25519 signature did not verify', '更新的签名不正确，已拒绝安装。'],
    ['updater: ecdsa-p256 signature did not verify', '更新的签名不正确，已拒绝安装。'],
    ['updater: a public key is configured, so the release must carry a signature', '更新的签名不正确，已拒绝安装。'],
    ['updater: digest mismatch', '下载的更新已损坏，请重试。'],
    ['updater: all providers failed: endpoint: endpoint: manifest 1.5.0 has no artifact for linux/amd64', '暂无适用于此系统的更新。'],
    ['update service unavailable', '此版本不支持自动更新。'],
    ['updater: spawn helper: update hand-over unavailable', '此版本不支持自动更新。'],
    // Texts whose kind a pattern would only guess at.
    ['updater: download already in progress', 'updater: download already in progress'],
    ['updater: all providers failed: endpoint: fetch manifest: exchange took longer than 30000 ms', 'updater: all providers failed: endpoint: fetch manifest: exchange took longer than 30000 ms'],
    ['updater: all providers failed: endpoint: fetch manifest: connection reset', 'updater: all providers failed: endpoint: fetch manifest: connection reset'],
    ['endpoint: decode manifest: field artifacts: expected a list', 'endpoint: decode manifest: field artifacts: expected a list'],
    ['updater: helper did not signal readiness', 'updater: helper did not signal readiness'],
    ['update failed', 'update failed'],
    ['', '检查更新失败'],
  ])('%s', (error, sentence) => {
    expect(failureLines(error, t).sentence).toBe(sentence);
  });

  it('keeps the text itself under the details of a sentence, and shows it once otherwise', () => {
    expect(failureLines('endpoint: manifest request failed: HTTP 503', t)).toEqual({
      sentence: '更新服务器返回了错误 HTTP 503。',
      details: 'endpoint: manifest request failed: HTTP 503',
    });
    expect(failureLines('updater: download already in progress', t).details).toBeNull();
    expect(failureLines('', t).details).toBeNull();
    expect(failureLines('endpoint: download: HTTP 502', makeTranslator('en-US')).sentence).toBe(
      'The update server answered with an error: HTTP 502.',
    );
  });
});
