import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { translate, type Translate } from '../i18n';
import { clientSetups, McpDialog } from './McpDialog';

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

  it('opens the agent activity from its own button', async () => {
    const user = userEvent.setup();
    const onOpenActivity = vi.fn();
    render(<McpDialog open onOpenChange={() => {}} status={status} onStatus={() => {}} onOpenActivity={onOpenActivity} t={t} />);
    await user.click(screen.getByRole('button', { name: 'Agent activity' }));
    expect(onOpenActivity).toHaveBeenCalledTimes(1);
  });
});
