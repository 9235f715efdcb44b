import type { Config, Project } from '../bridge';
import type { Translate } from '../i18n';
import { clashTexts } from '../state';
import { Button, ClashList } from '../ui';
import { projectClashRows } from './clashRows';
import type { Clashing } from './session';

// Above the form while a save waits for the person: the fields changed on both sides, or the
// project deleted elsewhere.
export function ClashNotice({
  clashing,
  config,
  draft,
  saving,
  t,
  onChoose,
  onApply,
  onDiscard,
  onRecreate,
}: {
  clashing: Clashing;
  config: Config;
  draft: Project;
  saving: boolean;
  t: Translate;
  onChoose: (field: string, theirs: boolean) => void;
  onApply: () => void;
  onDiscard: () => void;
  onRecreate: () => void;
}) {
  if (clashing.kind === 'fields') {
    return (
      <div className="mb-4">
        <ClashList
          rows={projectClashRows(clashing.clashes, config, draft, t)}
          takeTheirs={clashing.takeTheirs}
          disabled={saving}
          texts={clashTexts(t)}
          onApply={onApply}
          onChoose={onChoose}
        />
      </div>
    );
  }
  return (
    <div
      role="group"
      data-testid="project-deleted-elsewhere"
      className="mb-4 flex items-center gap-2 rounded-xl border border-amber-400/60 bg-amber-400/10 p-3"
    >
      <p className="mr-auto text-sm">{t('projectDeletedElsewhere')}</p>
      <Button size="sm" disabled={saving} onClick={onDiscard}>
        {t('discardDraft')}
      </Button>
      <Button variant="primary" size="sm" disabled={saving} onClick={onRecreate}>
        {t('recreateProject')}
      </Button>
    </div>
  );
}
