import { FolderOpen, LayoutGrid, List, Moon, Plus, Search, Settings, Sun, X } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { isDesktop, newId, type Config, type Project } from '../bridge';
import { useAppState } from '../state';
import { Button, cn, PointerMenu, PointerMenuItem } from '../ui';
import { CategoryNameDialog, DeleteCategoryDialog, type NameDialogState } from './CategoryDialogs';
import { NoProjects, NoSearchResults } from './EmptyState';
import {
  ALL_VIEW,
  countProjects,
  sameView,
  shownProjects,
  titleWithCount,
  viewTitle,
  type BoardView,
} from './logic';
import { McpDialog } from './McpDialog';
import { ProjectCard } from './ProjectCard';
import { LIST_COLUMNS, ProjectRow } from './ProjectRow';
import { Sidebar } from './Sidebar';
import { useMcpStatus } from './useMcpStatus';
import { useProgressiveCount } from './useProgressiveCount';
import { useProjectActions } from './useProjectActions';

// The page is an application window: the browser's own menu is kept only where text can be
// typed or copied.
function suppressNativeMenu(event: React.MouseEvent) {
  const target = event.target as HTMLElement;
  if (target.closest('input, textarea, .selectable')) return;
  event.preventDefault();
}

type ContextMenuState =
  | { kind: 'blank'; x: number; y: number }
  | { kind: 'category'; id: string; x: number; y: number };

export interface BoardProps {
  windows: boolean;
  macDesktop: boolean;
  onEditProject: (project: Project | null) => void;
  onOpenSettings: () => void;
}

export function Board({ windows, macDesktop, onEditProject, onOpenSettings }: BoardProps) {
  const { config, loaded, t, language, store } = useAppState();
  const [view, setView] = useState<BoardView>(ALL_VIEW);
  const [search, setSearch] = useState('');
  const [mode, setMode] = useState<'card' | 'list'>('card');
  const [menu, setMenu] = useState<ContextMenuState | null>(null);
  const [nameDialog, setNameDialog] = useState<NameDialogState | null>(null);
  const [toDelete, setToDelete] = useState<string | null>(null);
  const [mcpOpen, setMcpOpen] = useState(false);
  const { status: mcpStatus, accept: acceptMcpStatus } = useMcpStatus();
  const searchRef = useRef<HTMLInputElement>(null);

  const actions = useProjectActions(config, t, windows);
  const counts = useMemo(() => countProjects(config), [config]);
  const projects = useMemo(() => shownProjects(config, view, search), [config, view, search]);
  const dark = config.appearance.colorMode === 'dark';
  const viewKey = `${view.kind}:${view.kind === 'category' ? view.id : ''}:${search}:${mode}`;
  const visibleCount = useProgressiveCount(projects.length, viewKey);
  const onEdit = useCallback((project: Project) => onEditProject(project), [onEditProject]);

  useEffect(() => {
    if (!loaded) return;
    document.documentElement.dataset.boardReady = 'true';
    performance.mark('mirol:board-committed');
  }, [loaded]);

  // The preview has no back end for category changes, so it edits its stored copy instead.
  const saveLocally = (next: Config) => store.updateConfig(next);

  const saveCategoryName = async (state: NameDialogState, name: string) => {
    if (state.kind === 'create') {
      const id = newId();
      if (isDesktop()) await store.projectAction('create_category', { id, name });
      else await saveLocally({ ...store.config, categories: [...store.config.categories, { id, name }] });
      setView({ kind: 'category', id });
    } else if (state.id) {
      const id = state.id;
      if (isDesktop()) await store.projectAction('rename_category', { id, name });
      else
        await saveLocally({
          ...store.config,
          categories: store.config.categories.map((c) => (c.id === id ? { ...c, name } : c)),
        });
    }
  };

  const deleteCategory = async () => {
    const id = toDelete;
    if (!id) return;
    try {
      if (isDesktop()) await store.projectAction('delete_category', { id });
      else
        await saveLocally({
          ...store.config,
          categories: store.config.categories.filter((c) => c.id !== id),
          projects: store.config.projects.map((p) => (p.categoryId === id ? { ...p, categoryId: null } : p)),
        });
      if (sameView(view, { kind: 'category', id })) setView(ALL_VIEW);
      setToDelete(null);
    } catch {
      // Reported by the application state; the confirmation stays open.
    }
  };

  const toggleColorMode = () => {
    const next = dark ? 'light' : 'dark';
    void store
      .updateConfig({ ...store.config, appearance: { ...store.config.appearance, colorMode: next } }, { silent: true })
      .catch(() => {});
  };

  const title = titleWithCount(viewTitle(config, view, t), projects.length, language);
  const closeMenu = useCallback(() => setMenu(null), []);
  const visible = projects.slice(0, visibleCount);

  return (
    <div className="flex h-full flex-col bg-window text-fg" onContextMenu={suppressNativeMenu}>
      {macDesktop ? <div className="h-10 shrink-0" style={{ WebkitAppRegion: 'drag' } as React.CSSProperties} /> : null}
      <div className="flex min-h-0 flex-1">
        <Sidebar
          config={config}
          t={t}
          dark={dark}
          view={view}
          counts={counts}
          onSelect={setView}
          onBlankContextMenu={(x, y) => setMenu({ kind: 'blank', x, y })}
          onCategoryContextMenu={(id, x, y) => setMenu({ kind: 'category', id, x, y })}
          mcpStatus={mcpStatus}
          onOpenMcp={() => setMcpOpen(true)}
        />
        <main className="flex min-w-0 flex-1 flex-col">
          <header className="flex h-16 shrink-0 items-center gap-3 px-6">
            <span className="text-fg-muted">
              {view.kind === 'all' ? <LayoutGrid size={18} /> : <FolderOpen size={18} />}
            </span>
            <h1 data-testid="view-title" className="min-w-0 flex-1 truncate text-lg font-semibold">
              {title}
            </h1>
            <Button variant="primary" onClick={() => onEditProject(null)}>
              <Plus size={16} />
              {t('newProject')}
            </Button>
            <Button
              variant="ghost"
              size="icon"
              aria-label={dark ? t('switchToLight') : t('switchToDark')}
              title={dark ? t('switchToLight') : t('switchToDark')}
              onClick={toggleColorMode}
            >
              {dark ? <Sun size={18} /> : <Moon size={18} />}
            </Button>
            <Button variant="ghost" size="icon" aria-label={t('settings')} title={t('settings')} onClick={onOpenSettings}>
              <Settings size={18} />
            </Button>
          </header>
          <div className="flex shrink-0 items-center gap-3 px-6 pb-4">
            <div className="group relative flex-1">
              <Search size={16} className="pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 text-fg-muted" />
              <input
                ref={searchRef}
                type="text"
                value={search}
                onChange={(event) => setSearch(event.target.value)}
                placeholder={t('searchProjects')}
                aria-label={t('searchProjects')}
                className="h-10 w-full rounded-xl border border-line-input bg-card pr-10 pl-9 text-sm outline-none placeholder:text-fg-muted/80 focus:border-ring focus:ring-2 focus:ring-ring/20"
              />
              {search !== '' ? (
                <button
                  type="button"
                  aria-label={t('clearSearch')}
                  title={t('clearSearch')}
                  onClick={() => {
                    setSearch('');
                    searchRef.current?.focus();
                  }}
                  className="absolute top-1/2 right-2 hidden h-6 w-6 -translate-y-1/2 cursor-pointer items-center justify-center rounded-md text-fg-muted group-hover:flex hover:bg-muted hover:text-fg focus:flex"
                >
                  <X size={14} />
                </button>
              ) : null}
            </div>
            <div className="flex h-10 shrink-0 items-center gap-0.5 rounded-xl border border-line-input bg-card p-1">
              {(
                [
                  ['card', LayoutGrid, t('cardView')],
                  ['list', List, t('listView')],
                ] as const
              ).map(([value, Icon, label]) => (
                <button
                  key={value}
                  type="button"
                  aria-label={label}
                  title={label}
                  aria-pressed={mode === value}
                  onClick={() => setMode(value)}
                  className={cn(
                    'flex h-8 w-8 cursor-pointer items-center justify-center rounded-lg',
                    mode === value ? 'bg-muted text-accent' : 'text-fg-muted hover:text-fg',
                  )}
                >
                  <Icon size={16} />
                </button>
              ))}
            </div>
          </div>
          <div data-testid="board-content" className="min-h-0 flex-1 overflow-y-auto px-6 pb-6">
            {!loaded ? null : projects.length === 0 ? (
              search !== '' ? (
                <NoSearchResults t={t} />
              ) : (
                <NoProjects t={t} onCreate={() => onEditProject(null)} />
              )
            ) : mode === 'card' ? (
              <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">
                {visible.map((project, index) => (
                  <ProjectCard
                    key={project.id}
                    project={project}
                    t={t}
                    actions={actions}
                    onEdit={onEdit}
                    timing={index === 0}
                  />
                ))}
              </div>
            ) : (
              <div role="table" className="overflow-hidden rounded-2xl border border-line bg-card">
                <div
                  role="row"
                  className="grid h-10 items-center gap-3 border-b border-line px-4 text-xs font-medium text-fg-muted"
                  style={{ gridTemplateColumns: LIST_COLUMNS }}
                >
                  <div role="columnheader">{t('projects')}</div>
                  <div role="columnheader">{t('path')}</div>
                  <div role="columnheader" className="text-right">
                    {t('actions')}
                  </div>
                  <div role="columnheader" />
                </div>
                {visible.map((project, index) => (
                  <ProjectRow
                    key={project.id}
                    project={project}
                    t={t}
                    actions={actions}
                    onEdit={onEdit}
                    timing={index === 0}
                  />
                ))}
              </div>
            )}
          </div>
        </main>
      </div>

      {menu ? (
        <PointerMenu x={menu.x} y={menu.y} onClose={closeMenu}>
          {menu.kind === 'blank' ? (
            <PointerMenuItem
              onSelect={() => {
                setMenu(null);
                setNameDialog({
                  kind: 'create',
                  name: t('categoryDefaultName', { count: config.categories.length + 1 }),
                });
              }}
            >
              {t('newCategory')}
            </PointerMenuItem>
          ) : (
            <>
              <PointerMenuItem
                onSelect={() => {
                  const category = config.categories.find((c) => c.id === menu.id);
                  setMenu(null);
                  if (category) setNameDialog({ kind: 'rename', id: category.id, name: category.name });
                }}
              >
                {t('rename')}
              </PointerMenuItem>
              <PointerMenuItem
                danger
                onSelect={() => {
                  setMenu(null);
                  setToDelete(menu.id);
                }}
              >
                {t('delete')}
              </PointerMenuItem>
            </>
          )}
        </PointerMenu>
      ) : null}

      <CategoryNameDialog state={nameDialog} t={t} onClose={() => setNameDialog(null)} onSave={saveCategoryName} />
      <DeleteCategoryDialog open={toDelete !== null} t={t} onClose={() => setToDelete(null)} onConfirm={() => void deleteCategory()} />
      <McpDialog open={mcpOpen} onOpenChange={setMcpOpen} status={mcpStatus} onStatus={acceptMcpStatus} t={t} />
    </div>
  );
}
