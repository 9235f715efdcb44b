import { Plus, X } from 'lucide-react';
import { useCallback, useState, type KeyboardEvent } from 'react';
import { errorText, openDialog, type LaunchPreset, type Project } from '../bridge';
import { useIconCatalog } from '../ui/icons';
import {
  clashTexts,
  mergeProjectEdit,
  notify,
  resolveClashes,
  restoreProject,
  useAppState,
  writeProjectField,
  type Clash,
  type ProjectField,
} from '../state';
import { Button, ClashList, ConfirmDialog, Dialog } from '../ui';
import { projectClashRows } from './clashRows';
import {
  addPreset,
  cardIcon,
  changePreset,
  deletePreset,
  editDraft,
  initialCustomColor,
  newProjectDraft,
  projectToSave,
  starPrimary,
  validateDraft,
} from './draft';
import { IconSection } from './IconSection';
import type { EditorOpening } from './opening';
import { PresetRows } from './PresetRows';
import { ProjectForm } from './ProjectForm';
import { usePathWarning } from './usePathWarning';

export interface ProjectEditorProps {
  // The stored project to edit (or null for a new one) and the revision it was read at.
  opening: EditorOpening;
  windows: boolean;
  onClosed: () => void;
}

interface Session {
  // The stored record the draft is based on, and the revision it was read at. Both move on
  // when a save meets a change made elsewhere and lays the draft over the newest state.
  project: Project | null;
  draft: Project;
  expected: string;
  customColor: string;
  // The draft as opened: closing asks before throwing away anything that differs from it.
  opened: Project;
}

function openSession({ project, revision, categoryId }: EditorOpening, windows: boolean): Session {
  const draft = project ? editDraft(project) : newProjectDraft(windows, categoryId);
  return { project, draft, expected: revision, customColor: initialCustomColor(project), opened: draft };
}

// What stands between the person and a finished save after a change made elsewhere.
type Clashing =
  | { kind: 'fields'; clashes: Clash<ProjectField>[]; takeTheirs: Set<ProjectField>; base: Project; revision: string }
  | { kind: 'deleted' };

type SaveOutcome = { kind: 'saved' } | { kind: 'clash'; clashing: Clashing; session?: Partial<Session> };

// Enter in a one-line field saves, Ctrl+Enter (Cmd+Enter) anywhere in the form; keys typed in
// a popover of the form (the icon filter) are its own.
function submitsOnEnter(event: KeyboardEvent<HTMLElement>): boolean {
  if (event.key !== 'Enter' || event.nativeEvent.isComposing || event.shiftKey || event.altKey) return false;
  const target = event.target as HTMLElement;
  if (!event.currentTarget.contains(target)) return false;
  if (event.ctrlKey || event.metaKey) return true;
  return target instanceof HTMLInputElement && target.type !== 'checkbox';
}

function focusField(field: string) {
  const id = field.startsWith('preset:') ? null : `project-${field}`;
  const element = id
    ? document.getElementById(id)
    : document.querySelector<HTMLElement>(`[data-preset-row="${field.slice(7)}"] [aria-invalid="true"]`);
  element?.focus();
}

export default function ProjectEditor({ opening, windows, onClosed }: ProjectEditorProps) {
  const { store, config, t } = useAppState();
  const [session, setSession] = useState(() => openSession(opening, windows));
  const [openedWith, setOpenedWith] = useState(opening);
  if (openedWith !== opening) {
    setOpenedWith(opening);
    setSession(openSession(opening, windows));
  }
  const catalog = useIconCatalog();
  // A stored glyph the catalogue lacks (or none) shows as the card shows it; that is how the
  // project opened, not an edit to ask about on closing.
  if (catalog && session.project && session.draft.icon === session.project.icon) {
    const shown = cardIcon(catalog, session.project);
    if (shown !== session.draft.icon) {
      setSession((s) => ({ ...s, draft: { ...s.draft, icon: shown }, opened: { ...s.opened, icon: shown } }));
    }
  }
  const [errors, setErrors] = useState<Record<string, string>>({});
  const pathWarning = usePathWarning(session.draft.path, t);
  const [saving, setSaving] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [clashing, setClashing] = useState<Clashing | null>(null);
  const [askDiscard, setAskDiscard] = useState(false);
  const { draft } = session;
  const editing = session.project !== null;
  const busy = saving || deleting;

  // Stable, so that a key typed in one field does not draw the icon section and the command
  // rows again.
  const setDraft = useCallback(
    (change: (draft: Project) => Project) => setSession((s) => ({ ...s, draft: change(s.draft) })),
    [],
  );
  const dropErrors = useCallback((fields: string[]) => {
    setErrors((e) => (fields.some((f) => f in e) ? Object.fromEntries(Object.entries(e).filter(([k]) => !fields.includes(k))) : e));
  }, []);
  const patch = useCallback(
    (change: Partial<Project>) => {
      setDraft((d) => ({ ...d, ...change }));
      // A field's message goes once the field is edited; the next save checks again.
      dropErrors(Object.keys(change));
    },
    [setDraft, dropErrors],
  );
  const setCustomColor = useCallback((hex: string) => setSession((s) => ({ ...s, customColor: hex })), []);
  const changeRow = useCallback(
    (id: string, change: Partial<Omit<LaunchPreset, 'id'>>) => {
      setDraft((d) => changePreset(d, id, change));
      dropErrors([`preset:${id}`]);
    },
    [setDraft, dropErrors],
  );
  const deleteRow = useCallback((id: string) => setDraft((d) => deletePreset(d, id)), [setDraft]);
  const star = useCallback(() => setDraft(starPrimary), [setDraft]);

  const close = () => {
    if (busy) return;
    if (JSON.stringify(session.draft) !== JSON.stringify(session.opened)) setAskDiscard(true);
    else onClosed();
  };

  const browse = async () => {
    try {
      const chosen = await openDialog({ directory: true, multiple: false });
      if (typeof chosen === 'string' && chosen !== '') patch({ path: chosen });
    } catch (error) {
      notify.error(t('selectPathFailed', { error: errorText(error) }));
    }
  };

  // An update is checked against the revision the draft is based on. If the configuration
  // moved on, the draft is laid over the newest record: fields nobody else touched go through
  // at once; fields changed on both sides, or a project deleted meanwhile, wait for the person.
  const saveEdit = (stored: Project, record: Project, expected: string): Promise<SaveOutcome> => {
    let base = stored;
    let mine = record;
    let revision = expected;
    return store.rebasing(async (round) => {
      if (round > 0) {
        const merge = mergeProjectEdit(base, mine, store.config);
        if (merge.kind === 'deleted') return { kind: 'clash', clashing: { kind: 'deleted' } };
        const current = store.config.projects.find((p) => p.id === base.id)!;
        base = current;
        mine = merge.project;
        revision = store.revision;
        if (merge.clashes.length > 0) {
          return {
            kind: 'clash',
            clashing: { kind: 'fields', clashes: merge.clashes, takeTheirs: new Set(), base: current, revision },
            session: { project: current, draft: merge.project, expected: revision },
          };
        }
      }
      await store.updateProject(mine, revision, { quietConflict: true });
      return { kind: 'saved' };
    });
  };

  const save = async (chosen: Project = draft, basedOn: Pick<Session, 'project' | 'expected'> = session) => {
    if (saving) return;
    const problems = validateDraft(chosen, basedOn.project, store.config.projects);
    setErrors(Object.fromEntries(problems.map((p) => [p.field, t(p.key, p.params)])));
    if (problems.length > 0) {
      focusField(problems[0]!.field);
      return;
    }
    setSaving(true);
    try {
      const record = projectToSave(chosen, basedOn.project, session.opened);
      const outcome: SaveOutcome = basedOn.project
        ? await saveEdit(basedOn.project, record, basedOn.expected)
        : (await store.addProject(record), { kind: 'saved' });
      if (outcome.kind === 'saved') {
        onClosed();
        return;
      }
      const moved = outcome.session;
      if (moved) setSession((s) => ({ ...s, ...moved }));
      setClashing(outcome.clashing);
    } catch {
      // The application state has said why; the draft stays for another try.
    } finally {
      setSaving(false);
    }
  };

  // The person's choices settle the clash; the draft, now based on the newest record, is saved.
  const applyChoices = () => {
    if (clashing?.kind !== 'fields') return;
    const chosen = resolveClashes(draft, clashing.clashes, clashing.takeTheirs, writeProjectField);
    setSession((s) => ({ ...s, draft: chosen }));
    setClashing(null);
    void save(chosen, { project: clashing.base, expected: clashing.revision });
  };

  const recreate = async () => {
    if (saving) return;
    setSaving(true);
    try {
      await store.addProject(projectToSave(draft, session.project, session.opened));
      onClosed();
    } catch {
      // Reported by the application state; the choice stays.
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    if (deleting || !session.project) return;
    const stored = session.project;
    const index = config.projects.findIndex((p) => p.id === stored.id);
    setDeleting(true);
    try {
      await store.deleteProject(stored.id);
      notify.success(t('projectDeleted', { name: stored.title }), {
        label: t('undo'),
        run: () =>
          void store
            .restore((c) => restoreProject(c, stored, index), t('projectRestored', { name: stored.title }))
            .catch(() => {}),
      });
      onClosed();
    } catch {
      // Reported by the application state; the confirmation stays.
    } finally {
      setDeleting(false);
    }
  };

  return (
    <>
      <Dialog
        open={!confirming}
        onOpenChange={(open) => !open && close()}
        title={editing ? t('editProject') : t('newProjectDialog')}
        size="workspace"
        bodyClassName="-mx-5 min-h-0 flex-1 overflow-y-auto px-5"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          document.getElementById('project-title')?.focus();
        }}
        footer={
          <>
            {editing ? (
              <Button variant="danger" className="mr-auto" disabled={busy} onClick={() => setConfirming(true)}>
                {t('delete')}
              </Button>
            ) : null}
            <Button disabled={busy} onClick={close}>
              {t('cancel')}
            </Button>
            <Button variant="primary" disabled={busy || clashing !== null} onClick={() => void save()}>
              {t('save')}
            </Button>
          </>
        }
      >
        {busy ? null : (
          <Button
            variant="ghost"
            size="icon-sm"
            className="absolute top-3.5 right-3.5"
            aria-label={t('closeWithoutSaving')}
            title={t('closeWithoutSaving')}
            data-testid="editor-close"
            onClick={close}
          >
            <X size={16} />
          </Button>
        )}
        {clashing?.kind === 'fields' ? (
          <div className="mb-4">
            <ClashList
              rows={projectClashRows(clashing.clashes, config, draft, t)}
              takeTheirs={clashing.takeTheirs}
              disabled={saving}
              texts={clashTexts(t)}
              onApply={applyChoices}
              onChoose={(field, theirs) =>
                setClashing((c) => {
                  if (c?.kind !== 'fields') return c;
                  const takeTheirs = new Set(c.takeTheirs);
                  if (theirs) takeTheirs.add(field as ProjectField);
                  else takeTheirs.delete(field as ProjectField);
                  return { ...c, takeTheirs };
                })
              }
            />
          </div>
        ) : null}
        {clashing?.kind === 'deleted' ? (
          <div
            role="group"
            data-testid="project-deleted-elsewhere"
            className="mb-4 flex items-center gap-2 rounded-xl border border-amber-400/60 bg-amber-400/10 p-3"
          >
            <p className="mr-auto text-sm">{t('projectDeletedElsewhere')}</p>
            <Button size="sm" disabled={saving} onClick={() => onClosed()}>
              {t('discardDraft')}
            </Button>
            <Button variant="primary" size="sm" disabled={saving} onClick={() => void recreate()}>
              {t('recreateProject')}
            </Button>
          </div>
        ) : null}
        <fieldset
          disabled={saving}
          className="space-y-5 pb-2"
          data-testid="project-editor"
          onKeyDown={(event) => {
            if (!submitsOnEnter(event) || clashing !== null) return;
            event.preventDefault();
            void save();
          }}
        >
          <IconSection
            draft={draft}
            onChange={patch}
            customColor={session.customColor}
            onCustomColor={setCustomColor}
            disabled={saving}
            t={t}
          />
          <ProjectForm
            config={config}
            draft={draft}
            onChange={patch}
            onBrowse={() => void browse()}
            disabled={saving}
            errors={errors}
            pathWarning={pathWarning}
            t={t}
          />
          <div className="border-t border-line pt-4">
            <div className="mb-3 flex items-center justify-between">
              <h3 className="text-sm font-semibold">{t('executeCommand')}</h3>
              <Button size="sm" onClick={() => setDraft(addPreset)} disabled={saving}>
                <Plus size={14} />
                {t('add')}
              </Button>
            </div>
            <PresetRows
              draft={draft}
              windows={windows}
              disabled={saving}
              errors={errors}
              onChange={changeRow}
              onDelete={deleteRow}
              onStar={star}
              t={t}
            />
          </div>
        </fieldset>
      </Dialog>
      <ConfirmDialog
        open={confirming}
        busy={deleting}
        size="md"
        onOpenChange={(open) => !open && setConfirming(false)}
        title={t('confirmDeleteProject')}
        description={t('deleteProjectHint')}
        cancelLabel={t('cancel')}
        confirmLabel={t('delete')}
        onConfirm={() => void remove()}
      >
        <p className="truncate text-sm font-medium">{draft.title}</p>
      </ConfirmDialog>
      <ConfirmDialog
        open={askDiscard}
        onOpenChange={(open) => !open && setAskDiscard(false)}
        title={t('discardChangesTitle')}
        description={t('discardChangesHint')}
        cancelLabel={t('keepEditing')}
        confirmLabel={t('discardChanges')}
        onConfirm={() => {
          setAskDiscard(false);
          onClosed();
        }}
      />
    </>
  );
}
