import { useEffect, useState } from 'react';
import { dispatch, isDesktop } from '../bridge';
import type { Translate } from '../i18n';

// A folder that does not exist is only a warning: saving stays allowed (it may be made later,
// or live on a drive that is not mounted now). The web preview cannot look at the disk.
export function usePathWarning(path: string, t: Translate): string | null {
  const [missing, setMissing] = useState<string | null>(null);
  useEffect(() => {
    const wanted = path.trim();
    if (wanted === '' || !isDesktop()) {
      setMissing(null);
      return;
    }
    let current = true;
    const timer = setTimeout(() => {
      dispatch('filter_dirs', { paths: [wanted] }).then(
        (found) => current && setMissing(found.length === 0 ? wanted : null),
        () => current && setMissing(null),
      );
    }, 300);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [path]);
  return missing !== null && missing === path.trim() ? t('projectPathMissing') : null;
}
