// @vitest-environment node
/// <reference types="node" />
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { folderProject } from './defaults';
import type { Project } from './types';
import table from './folder-project-cases.json';

// The window's drop and the discovery import make the same records as the back end's maker for
// `mirol add` and the agent tools: both are held to one table of cases.
type Options = { name?: string; categoryId?: string; windowsScript?: boolean };
type Case = { name: string; page?: boolean; path: string; options: Options; idForm: string; project: unknown };

const pageOptions = new Set(['name', 'categoryId', 'windowsScript']);
const cases = (table.cases as Case[]).filter((c) => c.page);

function withoutIds(project: Project, form: RegExp): unknown {
  expect(project.id).toMatch(form);
  for (const preset of project.presets) expect(preset.id).toMatch(form);
  expect(project.defaultPresetId).toBe(project.presets[0].id);
  const { id: _id, defaultPresetId: _default, presets, ...rest } = project;
  return { ...rest, presets: presets.map(({ id: _presetId, ...preset }) => preset) };
}

describe('folderProject', () => {
  it('has cases of its own in the shared table', () => {
    expect(cases.length).toBeGreaterThan(0);
  });

  it.each(cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    // A page case may only use what the page knows about a folder.
    expect(Object.keys(c.options).filter((key) => !pageOptions.has(key))).toEqual([]);
    const form = new RegExp((table.idForms as Record<string, string>)[c.idForm]);
    const made = folderProject(
      { path: c.path, name: c.options.name ?? '' },
      c.options.categoryId ?? null,
      c.options.windowsScript ?? false,
    );
    expect(withoutIds(made, form)).toEqual(c.project);
  });

  it('gives every record ids of its own', () => {
    const first = folderProject({ path: '/srv/a', name: 'a' }, null, false);
    const second = folderProject({ path: '/srv/a', name: 'a' }, null, false);
    expect(first.id).not.toBe(second.id);
    expect(first.presets[0].id).not.toBe(second.presets[0].id);
  });
});

// The presets a folder's manifests give, as the back end's reader finds them: the table its
// fixtures are checked against.
describe('folderProject with the commands a folder declares', () => {
  const expected = JSON.parse(
    readFileSync(new URL('../../../tests/discover/fixtures/manifests/expected.json', import.meta.url), 'utf8'),
  ) as Record<string, { name: string; command: string }[]>;
  const found = (kind: string) => expected[kind].map((c) => ({ ...c, source: kind }));

  it.each(['npm', 'pnpm', 'cargo', 'make', 'mixed'])('the %s fixture gives a preset per command, the first the default', (kind) => {
    const made = folderProject({ path: '/srv/app', name: 'app' }, 'category-1', false, found(kind));
    expect(made.presets.map(({ name, command }) => ({ name, command }))).toEqual(expected[kind]);
    expect(made.defaultPresetId).toBe(made.presets[0].id);
    expect(new Set([made.id, ...made.presets.map((p) => p.id)]).size).toBe(made.presets.length + 1);
    expect(made.categoryId).toBe('category-1');
  });

  it('a folder that declares nothing keeps the default preset', () => {
    expect(expected.nothing).toEqual([]);
    for (const windows of [false, true]) {
      const made = folderProject({ path: '/srv/app', name: 'app' }, null, windows, found('nothing'));
      expect(made.presets.map(({ name, command }) => ({ name, command }))).toEqual([
        { name: 'Start', command: windows ? '.\\start.bat' : './start.sh' },
      ]);
      expect(made.defaultPresetId).toBe(made.presets[0].id);
    }
  });
});
