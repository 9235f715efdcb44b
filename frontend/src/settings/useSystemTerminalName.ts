import { useEffect, useState } from 'react';
import { dispatch } from '../bridge';

// What the system terminal opens on this desktop ("Xfce Terminal"), asked once per opening:
// null while unknown (and in the web preview), "" when no terminal is installed.
export function useSystemTerminalName(wanted: boolean): string | null {
  const [name, setName] = useState<string | null>(null);
  useEffect(() => {
    if (!wanted) return;
    let alive = true;
    dispatch('get_system_terminal').then(
      (result) => alive && setName(typeof result === 'string' ? result : null),
      () => {},
    );
    return () => {
      alive = false;
    };
  }, [wanted]);
  return name;
}
