import { vi } from 'vitest';
import { interfaceDefaults, type ActivityEntry, type Config, type Project, type Snapshot } from '../bridge';

export function project(id: string, title = id): Project {
  return {
    id,
    title,
    description: '',
    path: `/srv/${id}`,
    url: '',
    icon: null,
    iconColor: null,
    editorId: null,
    categoryId: null,
    presets: [],
    defaultPresetId: null,
  };
}

export function created(id: string, over: Partial<ActivityEntry> = {}): ActivityEntry {
  return {
    id: `e-${id}`,
    time: '2027-01-02T18:42:07Z',
    client: { name: 'Claude Code', version: '2.1.0' },
    source: 'mcp',
    tool: 'create_project',
    changes: [{ kind: 'project', id, name: id, before: null, after: { ...project(id) } }],
    undone: false,
    ...over,
  };
}

export function englishConfig(projects: Project[]): Config {
  const config = interfaceDefaults(false);
  config.projects = projects;
  config.appearance.language = 'en-US';
  return config;
}

type Handler = (...args: unknown[]) => unknown;

// The desktop shell as the page sees it: calls answered by the test's handlers, and events the
// test sends to whatever the page subscribed.
export function fakeShell(handlers: Record<string, Handler>) {
  const listeners = new Map<string, Set<(data: unknown) => void>>();
  const call = vi.fn(async (method: string, ...args: unknown[]) => {
    const handler = handlers[method];
    if (!handler) throw new Error(`unexpected ${method}`);
    return handler(...args);
  });
  window.mirol = {
    call,
    on: (event, handler) => {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  };
  const emit = (event: string, data: unknown) => listeners.get(event)?.forEach((h) => h(data));
  const calls = (method: string) => call.mock.calls.filter((c) => c[0] === method).map((c) => c.slice(1));
  return { call, emit, calls, handlers };
}

export const snapshotOf = (config: Config, revision: string): Snapshot => ({ config, revision });
