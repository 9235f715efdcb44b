import { Plus } from 'lucide-react';
import { useState } from 'react';
import { newId } from '../bridge';
import { terminalDisplayName, type Translate } from '../i18n';
import { Button } from '../ui';
import type { Drafts } from './drafts';
import { addTerminal, deleteTerminal, rechooseTerminal, type TerminalList } from './lists';
import { AddRow, ListRow, RowList } from './ListRows';
import { terminalSubtitle, type PlatformKind } from './names';
import { Section } from './Section';
import { chooseExecutable } from './useChooseExecutable';

export function TerminalsTab({
  drafts,
  edit,
  windows,
  platform,
  systemTerminalName = null,
  t,
}: {
  drafts: Drafts;
  edit: (change: (drafts: Drafts) => Drafts) => void;
  windows: boolean;
  platform: PlatformKind;
  systemTerminalName?: string | null;
  t: Translate;
}) {
  const [adding, setAdding] = useState(false);
  const change = (op: (list: TerminalList) => TerminalList) =>
    edit((d) => {
      const next = op({ terminals: d.terminals, defaultId: d.defaultTerminalId });
      return { ...d, terminals: next.terminals, defaultTerminalId: next.defaultId };
    });

  const add = async () => {
    const path = await chooseExecutable(t);
    if (!path) return;
    const id = newId();
    change((list) => addTerminal(list, id, path));
    setAdding(false);
  };

  const rechoose = async (id: string) => {
    const path = await chooseExecutable(t);
    if (path) change((list) => rechooseTerminal(list, id, path));
  };

  // Windows offers only its built-in shells.
  const editable = !windows;

  return (
    <Section
      title={t('terminalList')}
      action={
        editable ? (
          <Button size="sm" onClick={() => setAdding(true)}>
            <Plus size={15} />
            {t('add')}
          </Button>
        ) : null
      }
    >
      {editable && adding ? (
        <AddRow placeholder={t('chooseTerminalExecutable')} onChoose={add} onCancel={() => setAdding(false)} t={t} />
      ) : null}
      <RowList>
        {drafts.terminals.map((terminal) => {
          const custom = editable && terminal.kind === 'custom';
          return (
            <ListRow
              key={terminal.id}
              name={terminalDisplayName(terminal, t)}
              subtitle={terminalSubtitle(terminal, platform, systemTerminalName, t('noTerminalFound'))}
              isDefault={terminal.id === drafts.defaultTerminalId}
              starLabel={t('setDefaultTerminal')}
              onStar={() => change((list) => ({ ...list, defaultId: terminal.id }))}
              onChoose={custom ? () => void rechoose(terminal.id) : undefined}
              deleteLabel={t('deleteTerminal')}
              onDelete={custom ? () => change((list) => deleteTerminal(list, terminal.id)) : undefined}
              t={t}
            />
          );
        })}
      </RowList>
    </Section>
  );
}
