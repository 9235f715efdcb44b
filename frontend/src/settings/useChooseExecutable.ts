import { errorText, openDialog } from '../bridge';
import type { Translate } from '../i18n';
import { notify } from '../state';

// The file chooser for an editor or terminal program; null when cancelled or failed (the
// failure is shown here).
export async function chooseExecutable(t: Translate): Promise<string | null> {
  try {
    const chosen = await openDialog({ directory: false, multiple: false });
    return typeof chosen === 'string' && chosen !== '' ? chosen : null;
  } catch (error) {
    notify.error(t('selectExecutableFailed', { error: errorText(error) }));
    return null;
  }
}
