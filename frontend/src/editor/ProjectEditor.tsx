import { Plus, X } from 'lucide-react';
import { useState } from 'react';
import { errorText, openDialog, type LaunchPreset, type Project } from '../bridge';
import { notify, useAppState } from '../state';
import { Button, ConfirmDialog, Dialog } from '../ui';
import {
  addPreset,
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

export interface ProjectEditorProps {
  // The stored project to edit (or null for a new one) and the revision it was read at.
  opening: EditorOpening;
  windows: boolean;
  onClosed: () => void;
}

interface Session {
  project: Project | null;
  draft: Project;
  // Fixed at opening: an update is refused if the configuration changed meanwhile.
  expected: string;
  customColor: string;
}

function openSession({ project, revision }: EditorOpening, windows: boolean): Session {
  return {
    project,
    draft: project ? editDraft(project) : newProjectDraft(windows),
    expected: revision,
    customColor: initialCustomColor(project),
  };
}

export default function ProjectEditor({ opening, windows, onClosed }: ProjectEditorProps) {
  const { store, config, t } = useAppState();
  const [session, setSession] = useState(() => openSession(opening, windows));
  const [openedWith, setOpenedWith] = useState(opening);
  if (openedWith !== opening) {
    setOpenedWith(opening);
    setSession(openSession(opening, windows));
  }
  const [saving, setSaving] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const { draft } = session;
  const editing = session.project !== null;
  const busy = saving || deleting;

  const setDraft = (change: (draft: Project) => Project) => setSession((s) => ({ ...s, draft: change(s.draft) }));
  const patch = (change: Partial<Project>) => setDraft((d) => ({ ...d, ...change }));

  const close = () => {
    if (!busy) onClosed();
  };

  const browse = async () => {
    try {
      const chosen = await openDialog({ directory: true, multiple: false });
      if (typeof chosen === 'string' && chosen !== '') patch({ path: chosen });
    } catch (error) {
      notify.error(t('selectPathFailed', { error: errorText(error) }));
    }
  };

  const save = async () => {
    if (saving) return;
    const problem = validateDraft(draft, session.project);
    if (problem) {
      notify.error(t(problem));
      return;
    }
    setSaving(true);
    try {
      const record = projectToSave(draft, session.project);
      if (editing) await store.updateProject(record, session.expected);
      else await store.addProject(record);
      onClosed();
    } catch {
      // The application state has said why; the draft stays for another try.
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    if (deleting) return;
    setDeleting(true);
    try {
      await store.deleteProject(draft.id);
      notify.success(t('projectDeleted'));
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
        style={{
          width: 'min(52rem, calc(100vw - 3rem))',
          height: 'min(44rem, calc(100vh - 3rem))',
          maxWidth: 'none',
          maxHeight: 'none',
          display: 'flex',
          flexDirection: 'column',
          overflow: 'hidden',
        }}
        bodyClassName="-mx-5 min-h-0 flex-1 overflow-y-auto px-5"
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
            <Button variant="primary" disabled={busy} onClick={() => void save()}>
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
        <fieldset disabled={saving} className="space-y-5 pb-2" data-testid="project-editor">
          <IconSection
            draft={draft}
            onChange={patch}
            customColor={session.customColor}
            onCustomColor={(hex) => setSession((s) => ({ ...s, customColor: hex }))}
            disabled={saving}
            t={t}
          />
          <ProjectForm config={config} draft={draft} onChange={patch} onBrowse={() => void browse()} disabled={saving} t={t} />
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
              onChange={(id, change: Partial<Omit<LaunchPreset, 'id'>>) => setDraft((d) => changePreset(d, id, change))}
              onDelete={(id) => setDraft((d) => deletePreset(d, id))}
              onStar={() => setDraft(starPrimary)}
              t={t}
            />
          </div>
        </fieldset>
      </Dialog>
      <ConfirmDialog
        open={confirming}
        busy={deleting}
        maxWidth="28rem"
        onOpenChange={(open) => !open && setConfirming(false)}
        title={t('confirmDeleteProject')}
        description={t('deleteProjectHint')}
        cancelLabel={t('cancel')}
        confirmLabel={t('delete')}
        onConfirm={() => void remove()}
      >
        <p className="truncate text-sm font-medium">{draft.title}</p>
      </ConfirmDialog>
    </>
  );
}
