import { Star, Trash2 } from 'lucide-react';
import { memo, useState } from 'react';
import { defaultLaunchPreset, type LaunchPreset, type Project } from '../bridge';
import type { Translate } from '../i18n';
import { cn, Input } from '../ui';
import { PRESET_NAME_LIMIT } from './draft';

// The presets in list order, as the card's menu lists them: the primary one first, a new one
// added at the end.
export const PresetRows = memo(function PresetRows({
  draft,
  windows,
  disabled,
  errors,
  onChange,
  onDelete,
  onStar,
  t,
}: {
  draft: Project;
  windows: boolean;
  disabled: boolean;
  // Messages of the rows in error, by field ("preset:" and the preset's id).
  errors: Record<string, string>;
  onChange: (id: string, change: Partial<Omit<LaunchPreset, 'id'>>) => void;
  onDelete: (id: string) => void;
  onStar: () => void;
  t: Translate;
}) {
  const [focused, setFocused] = useState<string | null>(null);
  const [reasonShown, setReasonShown] = useState(false);
  const [primary, ...others] = draft.presets;
  const errorOf = (preset: LaunchPreset) => errors[`preset:${preset.id}`];
  const errorId = (preset: LaunchPreset) => `preset-error-${preset.id}`;
  const invalid = (preset: LaunchPreset) =>
    errorOf(preset) ? { 'aria-invalid': true, 'aria-describedby': errorId(preset) } : {};
  const message = (preset: LaunchPreset) =>
    errorOf(preset) ? (
      <p id={errorId(preset)} role="alert" className="mt-1 pl-1 text-xs text-danger">
        {errorOf(preset)}
      </p>
    ) : null;
  const command = (preset: LaunchPreset, placeholder: string) => (
    <div className="relative min-w-0 flex-1">
      <Input
        value={preset.command}
        disabled={disabled}
        placeholder={placeholder}
        aria-label={t('executeCommand')}
        {...invalid(preset)}
        className="font-mono text-[13px]"
        onFocus={() => setFocused(preset.id)}
        onBlur={() => setFocused((id) => (id === preset.id ? null : id))}
        onChange={(event) => onChange(preset.id, { command: event.target.value })}
      />
      {focused === preset.id && preset.command.trim() !== '' ? (
        <div
          role="tooltip"
          data-testid="command-tooltip"
          className="absolute top-full left-0 z-20 mt-1 max-w-[36rem] rounded-lg border border-line bg-popover px-2.5 py-1.5 font-mono text-xs break-all whitespace-pre-wrap text-fg shadow-lg"
        >
          {preset.command}
        </div>
      ) : null}
    </div>
  );
  const name = (preset: LaunchPreset, className?: string) => (
    <Input
      value={preset.name}
      disabled={disabled}
      maxLength={PRESET_NAME_LIMIT}
      placeholder={t('inputPlaceholder')}
      aria-label={t('inputPlaceholder')}
      {...invalid(preset)}
      className={className}
      onChange={(event) => onChange(preset.id, { name: event.target.value.slice(0, PRESET_NAME_LIMIT) })}
    />
  );
  const isDefault = primary !== undefined && draft.defaultPresetId === primary.id;
  return (
    <div className="space-y-2" data-testid="preset-rows">
      {primary ? (
        <div data-preset-row={primary.id} data-primary="true" className="flex items-center gap-2">
          <div
            className={cn(
              'flex w-40 shrink-0 items-center gap-1 rounded-lg border pl-1',
              isDefault ? 'border-amber-400/70 bg-amber-400/10' : 'border-line-input',
            )}
          >
            <button
              type="button"
              disabled={disabled}
              aria-label={t('setDefaultCommand')}
              title={t('setDefaultCommand')}
              aria-pressed={isDefault}
              onClick={onStar}
              className="flex h-7 w-7 shrink-0 cursor-pointer items-center justify-center rounded-md hover:bg-muted"
            >
              <Star
                size={15}
                className={isDefault ? 'text-amber-400' : 'text-fg-muted'}
                fill={isDefault ? 'currentColor' : 'none'}
              />
            </button>
            {name(primary, 'h-8 border-0 bg-transparent px-1 focus:ring-0')}
          </div>
          {command(primary, defaultLaunchPreset(windows).command)}
          {/* Never deletes, but stays focusable so the keyboard reaches the reason, shown on focus
              as on hover. */}
          <span className="relative inline-flex shrink-0">
            <button
              type="button"
              aria-disabled="true"
              aria-label={t('defaultCommandCannotDelete')}
              data-testid="primary-delete"
              onFocus={() => setReasonShown(true)}
              onBlur={() => setReasonShown(false)}
              onMouseEnter={() => setReasonShown(true)}
              onMouseLeave={() => setReasonShown(false)}
              onClick={() => setReasonShown(true)}
              className="flex h-9 w-9 cursor-not-allowed items-center justify-center rounded-lg text-danger opacity-40 focus-visible:opacity-70"
            >
              <Trash2 size={16} />
            </button>
            {reasonShown ? (
              <div
                role="tooltip"
                className="absolute top-full right-0 z-20 mt-1 w-max max-w-[20rem] rounded-lg border border-line bg-popover px-2.5 py-1.5 text-xs text-fg shadow-lg"
              >
                {t('defaultCommandCannotDelete')}
              </div>
            ) : null}
          </span>
        </div>
      ) : null}
      {others.map((preset) => (
        <div key={preset.id}>
        <div data-preset-row={preset.id} className="flex items-center gap-2">
          <div className="w-40 shrink-0">{name(preset)}</div>
          {command(preset, t('commandPlaceholder'))}
          <button
            type="button"
            disabled={disabled}
            aria-label={t('deletePreset')}
            title={t('deletePreset')}
            onClick={() => onDelete(preset.id)}
            className="flex h-9 w-9 shrink-0 cursor-pointer items-center justify-center rounded-lg text-danger hover:bg-danger/10 disabled:cursor-default disabled:opacity-50"
          >
            <Trash2 size={16} />
          </button>
        </div>
        {message(preset)}
        </div>
      ))}
    </div>
  );
}, (a, b) =>
  a.draft.presets === b.draft.presets &&
  a.draft.defaultPresetId === b.draft.defaultPresetId &&
  a.windows === b.windows &&
  a.disabled === b.disabled &&
  a.errors === b.errors &&
  a.onChange === b.onChange &&
  a.onDelete === b.onDelete &&
  a.onStar === b.onStar &&
  a.t === b.t);
