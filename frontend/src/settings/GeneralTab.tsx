import { useMemo } from 'react';
import type { FontFamily } from '../bridge';
import { colorDisplayName, languageOptions, type Translate } from '../i18n';
import { fontOptions, isCustomColor, namedColors, themeAccent } from '../ui/theme';
import { cn, ColorPicker, Popover, PopoverContent, PopoverTrigger, Select } from '../ui';
import type { Drafts } from './drafts';
import { Section, SettingRow } from './Section';

const rainbow =
  'conic-gradient(#ef4444, #f97316, #eab308, #22c55e, #06b6d4, #3b82f6, #a855f7, #ec4899, #ef4444)';

export function GeneralTab({
  drafts,
  edit,
  families,
  t,
}: {
  drafts: Drafts;
  edit: (change: (drafts: Drafts) => Drafts) => void;
  families: FontFamily[];
  t: Translate;
}) {
  const { appearance } = drafts;
  const setAppearance = (patch: Partial<Drafts['appearance']>) =>
    edit((d) => ({ ...d, appearance: { ...d.appearance, ...patch } }));
  const custom = isCustomColor(appearance.themeColor);
  const fonts = useMemo(
    () => fontOptions(families, appearance.interfaceFont, t),
    [families, appearance.interfaceFont, t],
  );

  return (
    <Section title={t('appearance')}>
      <SettingRow label={t('themeColor')}>
        <div className="flex flex-wrap items-center gap-2" role="group" aria-label={t('themeColor')}>
          {namedColors.map((color) => {
            const selected = appearance.themeColor === color.value;
            return (
              <button
                key={color.value}
                type="button"
                aria-label={t('selectColor', { label: colorDisplayName(color.value, t) })}
                aria-pressed={selected}
                title={colorDisplayName(color.value, t)}
                onClick={() => setAppearance({ themeColor: color.value })}
                className={cn(
                  'h-6 w-6 cursor-pointer rounded-full outline-none focus-visible:ring-2 focus-visible:ring-ring/60',
                  selected && 'ring-2 ring-fg/70 ring-offset-2 ring-offset-card',
                )}
                style={{ background: color.hex }}
              />
            );
          })}
          <Popover
            onOpenChange={(open) => {
              // The picker starts from the colour the user sees now.
              if (open && !custom) setAppearance({ themeColor: themeAccent(appearance.themeColor) });
            }}
          >
            <PopoverTrigger asChild>
              <button
                type="button"
                aria-label={t('customThemeColor')}
                aria-pressed={custom}
                title={t('customColor')}
                className={cn(
                  'relative flex h-6 w-6 cursor-pointer items-center justify-center rounded-full outline-none focus-visible:ring-2 focus-visible:ring-ring/60',
                  custom && 'ring-2 ring-fg/70 ring-offset-2 ring-offset-card',
                )}
                style={{ background: rainbow }}
              >
                {custom ? (
                  <span
                    className="h-2.5 w-2.5 rounded-full border border-white"
                    style={{ background: appearance.themeColor }}
                    data-testid="custom-color-dot"
                  />
                ) : null}
              </button>
            </PopoverTrigger>
            <PopoverContent align="end">
              <ColorPicker
                value={custom ? appearance.themeColor : themeAccent(appearance.themeColor)}
                onChange={(hex) => setAppearance({ themeColor: hex })}
                hexLabel={t('hexColor')}
                pickLabel={t('pickScreenColor')}
              />
            </PopoverContent>
          </Popover>
        </div>
      </SettingRow>
      <SettingRow label={t('interfaceFont')}>
        <Select
          aria-label={t('interfaceFont')}
          className="max-w-[20rem] min-w-[12rem]"
          value={appearance.interfaceFont}
          onChange={(event) => setAppearance({ interfaceFont: event.target.value })}
        >
          {fonts.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </Select>
      </SettingRow>
      <SettingRow label={t('interfaceLanguage')}>
        <Select
          aria-label={t('interfaceLanguage')}
          className="max-w-[20rem] min-w-[12rem]"
          value={appearance.language}
          onChange={(event) => setAppearance({ language: event.target.value === 'en-US' ? 'en-US' : 'zh-CN' })}
        >
          {languageOptions.map((option) => (
            <option key={option.value} value={option.value}>
              {t(option.labelKey)}
            </option>
          ))}
        </Select>
      </SettingRow>
    </Section>
  );
}
