import { Plus } from 'lucide-react';
import { useState } from 'react';
import { newId } from '../bridge';
import type { Translate } from '../i18n';
import { Button } from '../ui';
import type { Drafts } from './drafts';
import { addEditor, deleteEditor, rechooseEditor, type EditorList } from './lists';
import { AddRow, ListRow, RowList } from './ListRows';
import { editorCommandLabel } from './names';
import { Section } from './Section';
import { chooseExecutable } from './useChooseExecutable';

export function EditorsTab({
  drafts,
  edit,
  mac,
  t,
}: {
  drafts: Drafts;
  edit: (change: (drafts: Drafts) => Drafts) => void;
  mac: boolean;
  t: Translate;
}) {
  const [adding, setAdding] = useState(false);
  const change = (op: (list: EditorList) => EditorList) =>
    edit((d) => {
      const next = op({ editors: d.editors, defaultId: d.defaultEditorId });
      return { ...d, editors: next.editors, defaultEditorId: next.defaultId };
    });

  const add = async () => {
    const path = await chooseExecutable(t);
    if (!path) return;
    const id = newId();
    change((list) => addEditor(list, id, path));
    setAdding(false);
  };

  const rechoose = async (id: string) => {
    const path = await chooseExecutable(t);
    if (path) change((list) => rechooseEditor(list, id, path));
  };

  return (
    <Section
      title={t('editorList')}
      action={
        <Button size="sm" onClick={() => setAdding(true)}>
          <Plus size={15} />
          {t('add')}
        </Button>
      }
    >
      {adding ? (
        <AddRow placeholder={t('chooseEditorExecutable')} onChoose={add} onCancel={() => setAdding(false)} t={t} />
      ) : null}
      <RowList>
        {drafts.editors.map((editor) => (
          <ListRow
            key={editor.id}
            name={editor.name}
            subtitle={editorCommandLabel(editor.command, mac)}
            isDefault={editor.id === drafts.defaultEditorId}
            starLabel={t('setDefaultEditor')}
            onStar={() => change((list) => ({ ...list, defaultId: editor.id }))}
            onChoose={() => void rechoose(editor.id)}
            deleteLabel={t('deleteEditor')}
            onDelete={() => change((list) => deleteEditor(list, editor.id))}
            t={t}
          />
        ))}
      </RowList>
    </Section>
  );
}
