import { presetsFor, type FoundCommand, type Project } from '../bridge';

// The commands the folder declares that none of the project's presets runs yet, in the
// folder's order.
export function missingCommands(draft: Project, found: readonly FoundCommand[]): FoundCommand[] {
  const present = new Set(draft.presets.map((preset) => preset.command.trim()));
  const seen = new Set<string>();
  return found.filter((command) => {
    const text = command.command.trim();
    if (present.has(text) || seen.has(text)) return false;
    seen.add(text);
    return true;
  });
}

// The missing commands as rows at the end; a project without a default gets the first added.
export function withFoundCommands(draft: Project, missing: readonly FoundCommand[]): Project {
  if (missing.length === 0) return draft;
  const added = presetsFor(missing);
  return {
    ...draft,
    presets: [...draft.presets, ...added],
    defaultPresetId: draft.defaultPresetId ?? added[0].id,
  };
}

// "package.json" or "package.json, Makefile": where the missing commands were found.
export function sourcesOf(commands: readonly FoundCommand[]): string {
  return [...new Set(commands.map((command) => command.source))].join(', ');
}
