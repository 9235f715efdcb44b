import { Plus } from 'lucide-react';
import type { FoundCommand } from '../bridge';
import type { Translate } from '../i18n';
import { Button } from '../ui';
import { sourcesOf } from './foundCommands';

// Beside the command rows: what the folder declares that the project does not run yet, and a
// button that adds it as rows.
export function FoundCommandsHint({
  missing,
  disabled,
  onAdd,
  t,
}: {
  missing: readonly FoundCommand[];
  disabled: boolean;
  onAdd: () => void;
  t: Translate;
}) {
  if (missing.length === 0) return null;
  const source = sourcesOf(missing);
  const names = missing.map((command) => command.name).join(', ');
  return (
    <div
      data-testid="found-commands"
      className="mb-3 flex items-center gap-2 rounded-lg border border-line bg-muted/50 px-3 py-2 text-xs text-fg-muted"
    >
      <span className="min-w-0 truncate" title={names}>
        {t('foundCommands', { source, names })}
      </span>
      <span aria-hidden="true">—</span>
      <Button
        size="sm"
        variant="ghost"
        disabled={disabled}
        aria-label={t('addFoundCommandsLabel', { source, names })}
        data-testid="add-found-commands"
        onClick={onAdd}
      >
        <Plus size={14} />
        {t('addFoundCommands')}
      </Button>
    </div>
  );
}
