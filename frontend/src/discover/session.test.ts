// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { makeTranslator } from '../i18n';
import { DEFAULT_DEPTH, MAX_DEPTH } from './logic';
import {
  addRoot,
  canScan,
  commitTyped,
  initialScanForm,
  importNotice,
  knownCategory,
  removeRoot,
  scanLine,
  scanRequest,
  toggleKey,
  type ScanForm,
} from './session';
import type { ScanState } from './useRepositoryScan';

const t = makeTranslator('en-US');
const form = (over: Partial<ScanForm>): ScanForm => ({ ...initialScanForm(), ...over });

describe('the scan form', () => {
  it('lists each folder once, trimmed, and drops blank ones', () => {
    let f = initialScanForm();
    for (const path of [' /a ', '/b', '/a', '   ']) f = addRoot(f, path);
    expect(f.roots).toEqual(['/a', '/b']);
    expect(removeRoot(f, '/a').roots).toEqual(['/b']);
    expect(commitTyped(form({ roots: ['/a'], typed: ' /c ' }))).toMatchObject({ roots: ['/a', '/c'], typed: '' });
  });

  it.each([
    ['no folder', form({}), null, []],
    ['a blank typed folder', form({ typed: '  ' }), null, []],
    ['the typed folder joins the listed ones', form({ roots: ['/a'], typed: '/b' }), ['/a', '/b'], ['/a', '/b']],
    ['a typed folder already listed', form({ roots: ['/a'], typed: '/a' }), ['/a'], ['/a']],
  ])('%s', (_, start, scanned, listed) => {
    const { form: next, request } = scanRequest(start);
    expect(request?.roots ?? null).toEqual(scanned);
    expect(next.roots).toEqual(listed);
    expect(next.typed).toBe(scanned ? '' : start.typed);
    expect(canScan(start)).toBe(scanned !== null);
  });

  it('asks with the depth kept in range and the skipped names split', () => {
    const { request } = scanRequest(form({ roots: ['/a'], depth: MAX_DEPTH + 5, skipped: 'dist, ,node_modules,dist' }));
    expect(request?.options).toEqual({ maxDepth: MAX_DEPTH, skippedNames: ['dist', 'node_modules'] });
    expect(scanRequest(form({ roots: ['/a'], depth: Number.NaN })).request?.options.maxDepth).toBe(DEFAULT_DEPTH);
  });
});

describe('the rest of the dialog', () => {
  it('ticks and unticks a folder', () => {
    const once = toggleKey(new Set(), 'k');
    expect([...once]).toEqual(['k']);
    expect([...toggleKey(once, 'k')]).toEqual([]);
  });

  it('keeps the category only while it exists', () => {
    const categories = [{ id: 'c1', name: 'Work' }];
    expect(knownCategory('c1', categories)).toBe('c1');
    expect(knownCategory('gone', categories)).toBe('');
    expect(knownCategory(null, categories)).toBe('');
  });

  const idle: ScanState = { running: false, seen: 0, found: 0, unreadable: 0, stopped: false, error: null };
  it.each([
    ['before any scan', idle, ''],
    ['running', { ...idle, running: true, seen: 3, found: 1 }, t('discoverProgress', { seen: 3, found: 1 })],
    [
      'stopped with unreadable folders',
      { ...idle, seen: 9, found: 2, unreadable: 4, stopped: true },
      [t('discoverProgress', { seen: 9, found: 2 }), t('discoverUnreadable', { count: 4 }), t('discoverScanStopped')].join(' · '),
    ],
    ['failed', { ...idle, seen: 9, error: 'denied' }, t('discoverScanFailed', { error: 'denied' })],
  ])('says how the scan went: %s', (_, state, line) => {
    expect(scanLine(state, t)).toBe(line);
  });

  it('says why an import left the dialog open', () => {
    expect(importNotice({ kind: 'conflict' }, t)).toBe(t('discoverConflict'));
    expect(importNotice({ kind: 'failed', error: 'disk full' }, t)).toBe(t('importProjectsFailed', { error: 'disk full' }));
  });
});
