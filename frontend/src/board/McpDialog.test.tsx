import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { translate, type Translate } from '../i18n';
import { clientSetups, McpDialog } from './McpDialog';
import { readMcpStatus } from '../state';

const URL = 'http://127.0.0.1:52502/mcp';
const configJson = { mcpServers: { mirol: { type: 'streamable-http', url: URL } } };
const status = { name: 'MIROL MCP', available: true, address: '127.0.0.1:52502', url: URL, configJson, error: null };

describe('clientSetups', () => {
  it('writes each client in its own format with the bound address', () => {
    const byId = Object.fromEntries(clientSetups(configJson, URL).map((s) => [s.id, s.text]));
    expect(JSON.parse(byId.json)).toEqual(configJson);
    expect(byId['claude-code']).toBe(`claude mcp add --transport http mirol ${URL}`);
    expect(JSON.parse(byId['claude-desktop'])).toEqual({ mcpServers: { mirol: { command: 'mirol', args: ['mcp'] } } });
    expect(JSON.parse(byId.vscode)).toEqual({ servers: { mirol: { type: 'http', url: URL } } });
    expect(JSON.parse(byId.cursor)).toEqual({ mcpServers: { mirol: { url: URL } } });
    expect(JSON.parse(byId.gemini)).toEqual({ mcpServers: { mirol: { httpUrl: URL } } });
    expect(byId.codex).toBe(`[mcp_servers.mirol]\nurl = "${URL}"\n`);
  });
});

describe('McpDialog', () => {
  const t: Translate = (key, params) => translate('en-US', key, params);

  it('keeps the configuration JSON first and copies the chosen client set-up', async () => {
    const user = userEvent.setup(); // with a clipboard of its own
    render(<McpDialog open onOpenChange={() => {}} status={status} onStatus={() => {}} t={t} />);
    expect(JSON.parse(screen.getByTestId('mcp-config').textContent ?? '')).toEqual(configJson);

    await user.click(screen.getByRole('tab', { name: 'Codex' }));
    expect(screen.getByText('Add to ~/.codex/config.toml.')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Copy for AI' }));
    expect(await navigator.clipboard.readText()).toBe(`[mcp_servers.mirol]\nurl = "${URL}"\n`);
  });

  it('offers the command form while the server is down, and no address it does not have', async () => {
    const user = userEvent.setup();
    const down = { ...status, available: false, address: '', url: '', configJson: {} };
    render(<McpDialog open onOpenChange={() => {}} status={down} onStatus={() => {}} t={t} />);
    await user.click(screen.getByRole('tab', { name: 'Cursor' }));
    expect(screen.getByTestId('mcp-setup-cursor').textContent).toBe('Not running');
    expect(screen.getByRole('button', { name: 'Copy for AI' })).toHaveProperty('disabled', true);
    await user.click(screen.getByRole('tab', { name: 'Claude Desktop' }));
    expect(screen.getByTestId('mcp-setup-claude-desktop').textContent).toContain('"command": "mirol"');
    expect(screen.getByRole('button', { name: 'Copy for AI' })).toHaveProperty('disabled', false);
  });

  it('says plainly when another user holds the usual port, and sets clients up with the real one', async () => {
    const user = userEvent.setup();
    const held = readMcpStatus({ ...status, heldPort: { port: 52501, user: 'nobody' } });
    const { unmount } = render(<McpDialog open onOpenChange={() => {}} status={held} onStatus={() => {}} t={t} />);
    expect(screen.getByRole('alert').textContent).toBe(
      'Port 52501 is held by a program of user nobody; Mirol listens on 52502. ' +
        'Agents set up with 127.0.0.1:52501 would reach that program.',
    );
    for (const tab of ['Claude Code', 'VS Code', 'Cursor', 'Gemini CLI', 'Codex']) {
      await user.click(screen.getByRole('tab', { name: tab }));
      const shown = screen.getByRole('tabpanel').querySelector('pre')?.textContent ?? '';
      expect(shown).toContain('127.0.0.1:52502');
      expect(shown).not.toContain('52501');
    }
    unmount();

    const zh: Translate = (key, params) => translate('zh-CN', key, params);
    const down = { ...held, available: false, address: '', url: '', configJson: {} };
    render(<McpDialog open onOpenChange={() => {}} status={down} onStatus={() => {}} t={zh} />);
    expect(screen.getByRole('alert').textContent).toBe(
      '端口 52501 被用户 nobody 的程序占用。按 127.0.0.1:52501 配置的智能体会连到那个程序。',
    );
  });

  it('shows no warning for a status without a held port or with a malformed one', () => {
    for (const heldPort of [undefined, null, { port: '52501', user: 'x' }, { port: 52501 }]) {
      const read = readMcpStatus({ ...status, heldPort });
      expect(read.heldPort).toBeUndefined();
      const { unmount } = render(<McpDialog open onOpenChange={() => {}} status={read} onStatus={() => {}} t={t} />);
      expect(screen.queryByRole('alert')).toBeNull();
      unmount();
    }
  });

  it('opens the agent activity from its own button', async () => {
    const user = userEvent.setup();
    const onOpenActivity = vi.fn();
    render(<McpDialog open onOpenChange={() => {}} status={status} onStatus={() => {}} onOpenActivity={onOpenActivity} t={t} />);
    await user.click(screen.getByRole('button', { name: 'Agent activity' }));
    expect(onOpenActivity).toHaveBeenCalledTimes(1);
  });
});
