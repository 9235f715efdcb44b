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
