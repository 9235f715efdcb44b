import type { ReactNode } from 'react';
import type { Translate } from '../i18n';
import { Logo } from '../ui';

export function AboutTab({
  version,
  dark,
  updatePanel,
  t,
}: {
  version: string;
  dark: boolean;
  updatePanel?: ReactNode;
  t: Translate;
}) {
  return (
    <div className="space-y-5">
      <div className="flex flex-col items-center gap-3 pt-2 text-center">
        <Logo dark={dark} size={80} />
        <div className="text-base font-semibold" data-testid="about-version">
          {'Mirol '}
          {t('aboutVersion', { version })}
        </div>
      </div>
      <p className="text-sm leading-relaxed text-fg-muted">{t('aboutText')}</p>
      <p className="text-sm leading-relaxed text-fg-muted">{t('aboutMcpText')}</p>
      {updatePanel ? <div data-testid="update-panel-slot">{updatePanel}</div> : null}
    </div>
  );
}
