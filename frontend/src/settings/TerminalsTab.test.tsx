import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { interfaceDefaults } from '../bridge';
import { makeTranslator } from '../i18n';
import { initialDrafts } from './drafts';
import { TerminalsTab } from './TerminalsTab';

describe('terminal tab', () => {
  it('on Windows offers the two built-in shells with stars only', () => {
    const config = {
      ...interfaceDefaults(true),
      terminals: [{ id: 'k', name: 'kitty', kind: 'custom', command: 'kitty.exe' }],
    };
    render(
      <TerminalsTab
        drafts={initialDrafts(config, true)}
        edit={() => {}}
        windows
        platform="windows"
        t={makeTranslator('en-US')}
      />,
    );
    const rows = screen.getAllByRole('listitem');
    expect(rows.map((row) => row.textContent)).toEqual([
      'Command PromptWindows Terminal',
      'PowerShellWindows Terminal',
    ]);
    for (const row of rows) {
      const labels = within(row).getAllByRole('button').map((b) => b.getAttribute('aria-label'));
      expect(labels).toEqual(['Set as default terminal']);
    }
    expect(screen.queryByRole('button', { name: 'Add' })).toBeNull();
  });

  it('elsewhere lets custom terminals be re-chosen and deleted, never the system one', () => {
    const config = {
      ...interfaceDefaults(false),
      terminals: [{ id: 'k', name: 'kitty', kind: 'custom', command: '/usr/bin/kitty' }],
    };
    render(
      <TerminalsTab
        drafts={initialDrafts(config, false)}
        edit={() => {}}
        windows={false}
        platform="linux"
        t={makeTranslator('zh-CN')}
      />,
    );
    const [system, kitty] = screen.getAllByRole('listitem');
    expect(system.textContent).toBe('系统默认终端GNOME Terminal');
    expect(within(system).queryByRole('button', { name: '删除终端' })).toBeNull();
    expect(kitty.textContent).toContain('/usr/bin/kitty');
    expect(within(kitty).getByRole('button', { name: '删除终端' })).toBeTruthy();
    expect(within(kitty).getByRole('button', { name: '选择' })).toBeTruthy();
    expect(screen.getByRole('button', { name: '添加' })).toBeTruthy();
  });
});
