import { FolderPlus, FolderSearch, SearchX } from 'lucide-react';
import type { Translate } from '../i18n';
import { Button } from '../ui';
import { BOARD_PAINT_TIMING } from './logic';

export function NoSearchResults({ t }: { t: Translate }) {
  return (
    <div data-empty="search" className="flex flex-col items-center justify-center rounded-2xl border border-line bg-card px-6 py-14 text-center">
      <SearchX size={28} className="text-fg-muted" />
      <h3 elementtiming={BOARD_PAINT_TIMING} className="mt-3 text-[15px] font-semibold">{t('noSearchResults')}</h3>
      <p className="mt-1 text-sm text-fg-muted">{t('noSearchResultsHint')}</p>
    </div>
  );
}

export function NoProjects({
  t,
  onCreate,
  onDiscover,
  emptyView = false,
}: {
  t: Translate;
  onCreate: () => void;
  onDiscover: () => void;
  // Only this view is empty: the catalogue has projects in others.
  emptyView?: boolean;
}) {
  return (
    <div data-empty={emptyView ? 'view' : 'projects'} className="flex flex-col items-center justify-center rounded-2xl border-2 border-dashed border-line-input px-6 py-14 text-center">
      <div className="flex h-12 w-12 items-center justify-center rounded-xl bg-muted text-fg-muted">
        <FolderPlus size={24} />
      </div>
      <h3 elementtiming={BOARD_PAINT_TIMING} className="mt-4 text-[15px] font-semibold">
        {t(emptyView ? 'noProjectsInView' : 'noProjects')}
      </h3>
      <p className="mt-1 max-w-sm text-sm text-fg-muted">{t(emptyView ? 'noProjectsInViewHint' : 'noProjectsHint')}</p>
      <div className="mt-5 flex items-center gap-2">
        <Button variant="primary" onClick={onCreate}>
          {t(emptyView ? 'createProjectHere' : 'createFirstProject')}
        </Button>
        <Button data-testid="empty-discover" onClick={onDiscover}>
          <FolderSearch size={16} />
          {t('discoverProjects')}
        </Button>
      </div>
    </div>
  );
}
