import { useEffect, useState } from 'react';
import { findFolderCommands, isDesktop, type FoundCommand } from '../bridge';

const NONE: readonly FoundCommand[] = [];

// The commands the folder at path declares, asked for once typing has paused; none in the web
// preview, for an empty path, or when the desktop cannot tell.
export function useFolderCommands(path: string, wanted: boolean): readonly FoundCommand[] {
  const [found, setFound] = useState<{ path: string; commands: readonly FoundCommand[] }>({ path: '', commands: NONE });
  const folder = path.trim();
  useEffect(() => {
    if (!wanted || folder === '' || !isDesktop()) return;
    let current = true;
    const timer = setTimeout(() => {
      void findFolderCommands([folder]).then((answer) => {
        if (current) setFound({ path: folder, commands: answer.get(folder) ?? NONE });
      });
    }, 300);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [folder, wanted]);
  return wanted && found.path === folder ? found.commands : NONE;
}
