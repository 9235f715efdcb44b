import { Dialog as DialogPrimitive } from 'radix-ui';
import { focusPaletteField } from './useQuickOpenKeys';
import { Search } from 'lucide-react';
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { dispatch, type Project } from '../bridge';
import { useProjectActions } from '../state';
import { categoryDisplayName, type Translate } from '../i18n';
import { ProjectIcon } from '../ui/icons';
import { useAppState } from '../state';
import { MissingFolderMark } from '../ui';
import { prepareEntries, rankPrepared, type Entry } from './rank';
import { shortPath } from './shortPath';

// Drawing ten thousand rows would make every key press slow; the best ones are what matter.
const MAX_ROWS = 100;

export interface QuickOpenProps {
  windows: boolean;
  onClosed: () => void;
}

type Action = 'launch' | 'editor' | 'reveal';

function actionFor(event: React.KeyboardEvent): Action {
  if (event.ctrlKey || event.metaKey) return 'editor';
  if (event.altKey) return 'reveal';
  return 'launch';
}

function useRecentLaunches(): string[] {
  const [recent, setRecent] = useState<string[]>([]);
  useEffect(() => {
    let live = true;
    dispatch('load_recent_launches')
      .then((ids) => live && setRecent(Array.isArray(ids) ? ids : []))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);
  return recent;
}

export default function QuickOpen({ windows, onClosed }: QuickOpenProps) {
  const { config, t } = useAppState();
  const actions = useProjectActions(config, t, windows);
  const recent = useRecentLaunches();
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const listId = useId();
  const listRef = useRef<HTMLDivElement>(null);

  const prepared = useMemo(() => {
    const names = new Map(config.categories.map((c) => [c.id, categoryDisplayName(c, t)]));
    const entries: Entry[] = config.projects.map((project) => ({
      project,
      category: (project.categoryId && names.get(project.categoryId)) || t('uncategorized'),
    }));
    return prepareEntries(entries);
  }, [config, t]);
  const ranked = useMemo(() => rankPrepared(prepared, query, recent), [prepared, query, recent]);
  const shown = ranked.slice(0, MAX_ROWS);
  const current = Math.min(active, shown.length - 1);
  const optionId = (index: number) => `${listId}-option-${index}`;

  useEffect(() => {
    listRef.current?.querySelector(`[data-index="${current}"]`)?.scrollIntoView({ block: 'nearest' });
  }, [current]);

  const run = (project: Project, action: Action) => {
    onClosed();
    if (action === 'editor') void actions.openInEditor(project);
    else if (action === 'reveal') void actions.reveal(project);
    else void actions.launch(project);
  };

  const onKeyDown = (event: React.KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (shown.length === 0) return;
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setActive((current + step + shown.length) % shown.length);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      const entry = shown[current];
      if (entry) run(entry.project, actionFor(event));
    }
  };

  return (
    <DialogPrimitive.Root open onOpenChange={(open) => !open && onClosed()}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <DialogPrimitive.Content
          data-testid="quick-open"
          onOpenAutoFocus={(event) => {
            event.preventDefault();
            focusPaletteField();
          }}
          className="fixed top-[12vh] left-1/2 z-50 flex max-h-[70vh] w-[calc(100vw-2rem)] max-w-[40rem] -translate-x-1/2 flex-col overflow-hidden rounded-2xl border border-line bg-card text-fg shadow-2xl outline-none"
        >
          <DialogPrimitive.Title className="sr-only">{t('quickOpen')}</DialogPrimitive.Title>
          <DialogPrimitive.Description className="sr-only">{t('quickOpenHint')}</DialogPrimitive.Description>
          <div className="flex items-center gap-2 border-b border-line px-4">
            <Search size={16} className="shrink-0 text-fg-muted" aria-hidden="true" />
            <input
              data-quick-open-field
              role="combobox"
              aria-expanded="true"
              aria-controls={listId}
              aria-autocomplete="list"
              aria-activedescendant={current >= 0 ? optionId(current) : undefined}
              aria-label={t('quickOpen')}
              placeholder={t('quickOpenPlaceholder')}
              autoComplete="off"
              spellCheck={false}
              value={query}
              onChange={(event) => {
                setQuery(event.target.value);
                setActive(0);
              }}
              onKeyDown={onKeyDown}
              className="h-12 min-w-0 flex-1 bg-transparent text-sm outline-none placeholder:text-fg-muted"
            />
          </div>
          <div ref={listRef} id={listId} role="listbox" aria-label={t('projects')} className="min-h-0 flex-1 overflow-y-auto p-2">
            {shown.map((entry, index) => (
              <QuickOpenRow
                key={entry.project.id}
                id={optionId(index)}
                index={index}
                entry={entry}
                selected={index === current}
                t={t}
                onHover={() => setActive(index)}
                onChoose={() => run(entry.project, 'launch')}
              />
            ))}
            {shown.length === 0 ? (
              <div className="px-3 py-6 text-center text-sm text-fg-muted">{t('quickOpenNoMatch')}</div>
            ) : null}
          </div>
          <KeyHints t={t} />
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}

function QuickOpenRow(props: {
  id: string;
  index: number;
  entry: Entry;
  selected: boolean;
  t: Translate;
  onHover: () => void;
  onChoose: () => void;
}) {
  const { id, index, entry, selected, t, onHover, onChoose } = props;
  const { project } = entry;
  return (
    <div
      id={id}
      role="option"
      aria-selected={selected}
      data-index={index}
      data-project-id={project.id}
      onMouseMove={onHover}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onChoose}
      className={`flex cursor-pointer items-center gap-3 rounded-lg px-3 py-2 ${selected ? 'bg-muted' : ''}`}
    >
      <ProjectIcon project={project} size={28} />
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-medium">{project.title}</div>
        <div className="flex min-w-0 items-center gap-1.5 text-xs text-fg-muted" title={project.path}>
          <span className="truncate">{shortPath(project.path)}</span>
          <MissingFolderMark path={project.path} label={t('folderNotFound')} />
        </div>
      </div>
      <span className="max-w-[10rem] shrink-0 truncate rounded-md border border-line px-1.5 py-0.5 text-xs text-fg-muted">
        {entry.category}
      </span>
      {selected ? <kbd className="shrink-0 text-xs text-fg-muted" aria-label={t('quickOpenLaunch')}>↵</kbd> : null}
    </div>
  );
}

function KeyHints({ t }: { t: Translate }) {
  const hints: [string, string][] = [
    ['↑↓', t('quickOpenMove')],
    ['Enter', t('quickOpenLaunch')],
    ['Ctrl+Enter', t('quickOpenEditor')],
    ['Alt+Enter', t('quickOpenReveal')],
    ['Esc', t('quickOpenClose')],
  ];
  return (
    <div className="flex flex-wrap items-center gap-x-4 gap-y-1 border-t border-line px-4 py-2 text-xs text-fg-muted" aria-hidden="true">
      {hints.map(([key, label]) => (
        <span key={key} className="flex items-center gap-1.5">
          <kbd className="rounded border border-line bg-muted px-1 font-sans">{key}</kbd>
          {label}
        </span>
      ))}
    </div>
  );
}
