import { useEffect, useRef, useState } from 'react';
import { findFolderCommands, type CommandsByPath } from '../bridge';
import type { Candidate } from './logic';

// The commands each listed folder declares, asked for once per folder as folders are found,
// so each row can show what its project will get.
export function useFoundCommands(candidates: Candidate[]): CommandsByPath {
  const [found, setFound] = useState<CommandsByPath>(() => new Map());
  const asked = useRef(new Set<string>());

  useEffect(() => {
    const paths = candidates.map((c) => c.path).filter((path) => !asked.current.has(path));
    if (paths.length === 0) return;
    for (const path of paths) asked.current.add(path);
    void findFolderCommands(paths).then((answer) => {
      if (answer.size > 0) setFound((known) => new Map([...known, ...answer]));
    });
  }, [candidates]);

  return found;
}

// The commands of every chosen folder: those already known, and the rest asked for now.
export async function commandsFor(chosen: Candidate[], known: CommandsByPath): Promise<CommandsByPath> {
  const missing = chosen.map((c) => c.path).filter((path) => !known.has(path));
  const asked = await findFolderCommands(missing);
  return new Map([...known, ...asked]);
}
