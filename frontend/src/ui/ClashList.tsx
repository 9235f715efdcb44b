import type { ReactNode } from 'react';
import { Button } from './Button';
import { cn } from './cn';

export interface ClashRow {
  field: string;
  label: string;
  mine: string;
  theirs: string;
}

export interface ClashTexts {
  title: string;
  hint: string;
  mine: string;
  theirs: string;
  keepMine: string;
  takeTheirs: string;
  apply: string;
}

// The fields that the person and someone else changed at the same time, each with both values
// and a choice between them; nothing is lost until the person has chosen.
export function ClashList({
  rows,
  takeTheirs,
  onChoose,
  onApply,
  texts,
  disabled = false,
  discard,
}: {
  rows: ClashRow[];
  takeTheirs: ReadonlySet<string>;
  onChoose: (field: string, theirs: boolean) => void;
  onApply: () => void;
  texts: ClashTexts;
  disabled?: boolean;
  // A way out beside the choices, for a place that has no other way to leave without saving.
  discard?: { label: string; onDiscard: () => void };
}) {
  return (
    <section
      role="group"
      aria-label={texts.title}
      data-testid="clash-list"
      className="space-y-3 rounded-xl border border-amber-400/60 bg-amber-400/10 p-3"
    >
      <div>
        <h3 className="text-sm font-semibold">{texts.title}</h3>
        <p className="text-xs text-fg-muted">{texts.hint}</p>
      </div>
      {rows.map((row) => {
        const theirs = takeTheirs.has(row.field);
        return (
          <div key={row.field} data-clash-field={row.field} className="space-y-1.5">
            <div className="text-xs font-medium">{row.label}</div>
            <div className="grid grid-cols-2 gap-2">
              <Choice
                chosen={!theirs}
                label={texts.keepMine}
                caption={texts.mine}
                value={row.mine}
                disabled={disabled}
                onChoose={() => onChoose(row.field, false)}
              />
              <Choice
                chosen={theirs}
                label={texts.takeTheirs}
                caption={texts.theirs}
                value={row.theirs}
                disabled={disabled}
                onChoose={() => onChoose(row.field, true)}
              />
            </div>
          </div>
        );
      })}
      <div className="flex justify-end gap-2">
        {discard ? (
          <Button size="sm" disabled={disabled} onClick={discard.onDiscard}>
            {discard.label}
          </Button>
        ) : null}
        <Button variant="primary" size="sm" disabled={disabled} onClick={onApply}>
          {texts.apply}
        </Button>
      </div>
    </section>
  );
}

function Choice({
  chosen,
  label,
  caption,
  value,
  disabled,
  onChoose,
}: {
  chosen: boolean;
  label: string;
  caption: string;
  value: ReactNode;
  disabled: boolean;
  onChoose: () => void;
}) {
  return (
    <button
      type="button"
      aria-pressed={chosen}
      aria-label={`${label}: ${typeof value === 'string' ? value : ''}`}
      disabled={disabled}
      onClick={onChoose}
      className={cn(
        'min-w-0 cursor-pointer rounded-lg border px-2.5 py-1.5 text-left disabled:cursor-default',
        chosen ? 'border-accent bg-accent/10' : 'border-line-input bg-card hover:bg-muted',
      )}
    >
      <div className="text-[11px] text-fg-muted">
        {caption} · {label}
      </div>
      <div className="truncate text-sm whitespace-pre-wrap">{value}</div>
    </button>
  );
}
