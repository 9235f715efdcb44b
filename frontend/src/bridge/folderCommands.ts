import { dispatch } from './dispatch';
import type { FoundCommand } from './types';

export type CommandsByPath = ReadonlyMap<string, readonly FoundCommand[]>;

// The commands each folder declares, by the path as asked, in one call. A folder becoming a
// project must not wait on this: when the call fails, every folder gets none (and so the
// default preset), and a folder missing from the answer gets none too.
export async function findFolderCommands(paths: string[]): Promise<CommandsByPath> {
  if (paths.length === 0) return new Map();
  try {
    const answer = await dispatch('find_commands', { paths });
    const byPath = new Map<string, FoundCommand[]>();
    for (const entry of Array.isArray(answer) ? answer : []) {
      if (entry && typeof entry.path === 'string' && Array.isArray(entry.commands)) byPath.set(entry.path, entry.commands);
    }
    return byPath;
  } catch {
    return new Map();
  }
}

// "dev · build · test": the commands a folder will get, as a row shows them.
export function commandNames(commands: readonly FoundCommand[] | undefined): string {
  return (commands ?? []).map((command) => command.name).join(' · ');
}
