import type { EventName, UpdateStatus } from '../bridge';
import type { MessageKey, Translate } from '../i18n';

// The panel keeps its own copy of the manager's status and follows the manager's events, so
// that a download started elsewhere (or a background check) shows up without polling.

export interface Progress {
  written: number;
  total: number;
}

export interface PanelState {
  status: UpdateStatus;
  progress: Progress | null;
  busy: boolean;
}

export const UPDATE_EVENTS = [
  'mirol:updater:update-available',
  'mirol:updater:no-update',
  'mirol:updater:download-started',
  'mirol:updater:download-progress',
  'mirol:updater:download-complete',
  'mirol:updater:verifying',
  'mirol:updater:installing',
  'mirol:updater:update-ready',
  'mirol:updater:error',
] as const satisfies readonly EventName[];

export type UpdateEvent = (typeof UPDATE_EVENTS)[number];

// An error event that carries no text still has to tell the user something went wrong.
export const UNNAMED_UPDATE_FAILURE = 'update failed';

export const WORKING_STATES: readonly string[] = ['checking', 'downloading', 'verifying', 'installing'];

export function emptyStatus(currentVersion: string): UpdateStatus {
  return {
    state: 'idle',
    currentVersion,
    availableVersion: '',
    releaseName: '',
    notes: '',
    publishedAt: '',
    artifactSize: 0,
    error: '',
    checkedAt: '',
  };
}

export function initialPanelState(currentVersion: string): PanelState {
  return { status: emptyStatus(currentVersion), progress: null, busy: false };
}

function record(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function count(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

// Keys the manager leaves out read as their empty value.
export function readUpdateStatus(value: unknown): UpdateStatus {
  const r = record(value);
  return {
    state: text(r.state) || 'idle',
    currentVersion: text(r.currentVersion),
    availableVersion: text(r.availableVersion),
    releaseName: text(r.releaseName),
    notes: text(r.notes),
    publishedAt: text(r.publishedAt),
    artifactSize: count(r.artifactSize),
    error: text(r.error),
    checkedAt: text(r.checkedAt),
  };
}

function withState(state: PanelState, status: Partial<UpdateStatus>): PanelState {
  return { ...state, status: { ...state.status, ...status } };
}

// A release description replaces only what it actually carries: an event without notes must
// not wipe the notes a check already delivered.
function releaseFields(data: unknown): Partial<UpdateStatus> {
  const release = record(data);
  const fields: Partial<UpdateStatus> = {};
  if (text(release.version)) fields.availableVersion = text(release.version);
  if (text(release.name)) fields.releaseName = text(release.name);
  if (text(release.notes)) fields.notes = text(release.notes);
  if (text(release.publishedAt)) fields.publishedAt = text(release.publishedAt);
  const size = count(record(release.artifact).size);
  if (size) fields.artifactSize = size;
  return fields;
}

export function applyUpdateEvent(state: PanelState, event: UpdateEvent, data: unknown): PanelState {
  switch (event) {
    case 'mirol:updater:update-available':
      return withState(state, { ...releaseFields(data), state: 'available', error: '' });
    case 'mirol:updater:no-update':
      return withState(state, { state: 'up-to-date', error: '' });
    case 'mirol:updater:download-started':
      return { ...withState(state, { state: 'downloading', error: '' }), progress: null };
    case 'mirol:updater:download-progress': {
      const report = record(data);
      return { ...state, progress: { written: count(report.written), total: count(report.total) } };
    }
    case 'mirol:updater:download-complete':
    case 'mirol:updater:verifying':
      return withState(state, { state: 'verifying' });
    case 'mirol:updater:installing':
      return withState(state, { state: 'installing' });
    case 'mirol:updater:update-ready': {
      const version = text(record(data).version);
      return withState(state, version ? { state: 'ready', availableVersion: version } : { state: 'ready' });
    }
    case 'mirol:updater:error':
      return withState(state, { state: 'error', error: text(record(data).message) || UNNAMED_UPDATE_FAILURE });
  }
}

// Null when no total is known, so the bar shows an indeterminate width instead.
export function progressPercent(progress: Progress | null): number | null {
  if (!progress || progress.total <= 0) return null;
  return Math.min(100, Math.round((progress.written / progress.total) * 100));
}

export const UNKNOWN_PROGRESS_WIDTH = 35;

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export type ActionKind = 'check' | 'download' | 'restart' | 'retry';

export function actionFor(state: string): ActionKind {
  if (state === 'available') return 'download';
  if (state === 'ready') return 'restart';
  if (state === 'error') return 'retry';
  return 'check';
}

// The short sentence shown for a failure whose text names its kind for certain: each pattern
// matches a text the update engine or libcurl writes for exactly that kind. Signatures, digests
// and missing builds come before the transport, since their texts also name the step they came
// from; an HTTP status before the download step, so that the number is shown.
const certainKinds: [RegExp, MessageKey][] = [
  [/(^|: )update (service|hand-over) unavailable$/, 'updateErrorUnavailable'],
  [/signature did not verify|so the release must carry a signature$/, 'updateErrorSignature'],
  [/^updater: digest mismatch$/, 'updateErrorDamaged'],
  [/: manifest \S+ has no artifact for \S+$/, 'updateErrorNoBuild'],
  [/SSL certificate problem|SSL peer certificate|SSL connect error|SSL_connect|SSL: |schannel: /, 'updateErrorTls'],
  [/Could not resolve (host|proxy)|Failed to connect to |Couldn't connect to server|Network is unreachable/, 'updateErrorNetwork'],
  [/: HTTP (\d{3})$/, 'updateErrorHttp'],
  [/(^|: )endpoint: download: /, 'updateErrorDownload'],
];

export interface FailureLines {
  sentence: string;
  // The failure's own text, under "Details", when the sentence says it in other words.
  details: string | null;
}

// Any other text is shown as it is: a sentence guessed from a pattern would tell the user
// something untrue (a server error read as "no network").
export function failureLines(error: string, t: Translate): FailureLines {
  if (!error) return { sentence: t('updateError'), details: null };
  for (const [pattern, key] of certainKinds) {
    const found = pattern.exec(error);
    if (found) return { sentence: t(key, key === 'updateErrorHttp' ? { status: found[1] } : undefined), details: error };
  }
  return { sentence: error, details: null };
}
