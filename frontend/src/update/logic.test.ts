import { describe, expect, it } from 'vitest';
import {
  failureSentence,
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
  it.each([
    ['updater: all providers failed: endpoint: endpoint: fetch manifest: Could not resolve host: updates.example', 'updateErrorNetwork'],
    ['endpoint: manifest request failed: HTTP 503', 'updateErrorNetwork'],
    ['endpoint: download: Operation timed out after 30000 milliseconds', 'updateErrorNetwork'],
    ['updater: ed25519 signature did not verify', 'updateErrorSignature'],
    ['updater: a public key is configured, so the release must carry a signature', 'updateErrorSignature'],
    ['updater: digest mismatch', 'updateErrorDamaged'],
    ['endpoint: manifest 1.5.0 has no artifact for linux/amd64', 'updateErrorNoBuild'],
    ['endpoint: decode manifest: field artifacts: expected a list', 'updateErrorFeed'],
    ['updater: archive entry escapes root: ../x', 'updateErrorInstall'],
    ['update service unavailable', 'updateErrorUnavailable'],
    ['something nobody foresaw', 'updateError'],
  ])('%s', (text, key) => {
    expect(failureSentence(text)).toBe(key);
  });
});
