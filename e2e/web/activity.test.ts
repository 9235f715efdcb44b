import { expect, test, type Page } from '@playwright/test';

async function open(page: Page) {
  await page.goto('/index.html');
  await expect(page.locator('html[data-board-ready="true"]')).toHaveCount(1);
}

async function snap(page: Page, name: string) {
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: test.info().outputPath(`${name}.png`) });
}

test('the preview opens an empty activity view from the MCP dialog and gives the focus back', async ({ page }) => {
  await open(page);
  await page.getByRole('button', { name: 'MCP 信息' }).click();
  const opener = page.getByRole('button', { name: '智能体活动' });
  await snap(page, 'mcp-dialog-with-activity');
  await opener.focus();
  await page.keyboard.press('Enter');
  const view = page.getByRole('dialog', { name: '智能体活动' });
  await expect(view.getByTestId('activity-empty')).toHaveText('还没有智能体或命令行做过更改。');
  await snap(page, 'activity-empty');
  await page.keyboard.press('Escape');
  await expect(view).toHaveCount(0);
  await expect(page.getByRole('dialog', { name: 'MCP 配置' })).toBeVisible();
  await expect(opener).toBeFocused();
});

// A stand-in for the desktop shell with a journal: agents' changes arrive as events, and undo
// applies the inverse or is refused for an entry marked as changed since.
async function installShellWithJournal(page: Page) {
  await page.addInitScript(() => {
    const project = (id: string, title: string) => ({
      id,
      title,
      description: '',
      path: `/srv/${id}`,
      url: '',
      icon: null,
      iconColor: null,
      editorId: null,
      categoryId: null,
      presets: [],
      defaultPresetId: null,
    });
    const state = {
      revision: 'r1',
      counter: 1,
      config: {
        projects: [project('shop', 'shop'), project('blog', 'blog')],
        categories: [{ id: 'category-1', name: '分类 1' }],
        editors: [],
        defaultEditorId: null,
        terminals: [],
        defaultTerminalId: null,
        terminal: { kind: 'system', command: '' },
        appearance: { themeColor: 'blue', interfaceFont: 'geist', colorMode: 'light', language: 'zh-CN' },
      } as Record<string, any>,
      entries: [] as any[],
      changedSince: new Set<string>(),
    };
    const handlers: Record<string, Array<(data: unknown) => void>> = {};
    const emit = (event: string, data?: unknown) => handlers[event]?.forEach((h) => h(data));
    const snapshot = () => ({ config: structuredClone(state.config), revision: state.revision });
    const record = (entry: any) => {
      state.entries.unshift(entry);
      emit('mirol-activity', entry);
    };
    let clock = Date.parse('2027-01-02T18:40:00Z');
    const agentCreates = (id: string) =>
      record({
        id: `e-${id}`,
        time: new Date((clock += 1000)).toISOString(),
        client: { name: 'Claude Code', version: '2.1.0' },
        source: 'mcp',
        tool: 'create_project',
        changes: [{ kind: 'project', id, name: id, before: null, after: project(id, id) }],
        undone: false,
      });
    Object.assign(window, {
      __state: state,
      __agentCreates: agentCreates,
      mirol: {
        async call(method: string, ...args: any[]) {
          switch (method) {
            case 'load_config':
              return snapshot();
            case 'get_mcp_status':
              return { name: 'MIROL MCP', available: true, address: '127.0.0.1:52501', url: '', configJson: {}, error: null };
            case 'list_activity':
              return { entries: structuredClone(state.entries) };
            case 'undo_activity': {
              const entry = state.entries.find((e) => e.id === args[0]);
              if (!entry) throw new Error(`activity entry not found: "${args[0]}"`);
              const change = entry.changes[0];
              if (state.changedSince.has(change.id)) {
                return { ok: false, conflicts: [{ kind: 'project', id: change.id, name: change.name }] };
              }
              state.config.projects = state.config.projects.filter((p: any) => p.id !== change.id);
              entry.undone = true;
              state.revision = `r${++state.counter}`;
              record({ ...entry, id: `undo-${entry.id}`, source: 'window', tool: 'undo', undone: false });
              return { ok: true, snapshot: snapshot() };
            }
            case 'SetWindowBackground':
              return null;
            default:
              throw new Error(`no such method ${method}`);
          }
        },
        on(event: string, handler: (data: unknown) => void) {
          (handlers[event] ??= []).push(handler);
          return () => {
            handlers[event] = handlers[event].filter((h) => h !== handler);
          };
        },
      },
    });
  });
}

test('a burst of agent changes is told once, and its changes can be undone from the view', async ({ page }) => {
  await installShellWithJournal(page);
  await open(page);
  await page.evaluate(() => {
    const w = window as any;
    for (let i = 1; i <= 12; i++) w.__agentCreates(`p${i}`);
    w.__state.changedSince.add('p11');
  });
  const toast = page.locator('[data-toast]');
  await expect(toast).toHaveText('智能体做了 12 处更改查看');
  await expect(toast).toHaveCount(1);
  await toast.getByRole('button', { name: '查看' }).click();

  const view = page.getByRole('dialog', { name: '智能体活动' });
  await expect(view.getByRole('heading', { level: 3 }).first()).toContainText('Claude Code');
  await expect(view.getByTestId('activity-summary').first()).toHaveText('Claude Code 新建了项目 p12');
  await snap(page, 'activity-list');

  // Keyboard: the first Undo is reached with Tab and pressed with Enter.
  await page.keyboard.press('Tab');
  await expect(view.getByRole('button', { name: '撤销：Claude Code 新建了项目 p12' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.getByText('已撤销：Claude Code 新建了项目 p12')).toBeVisible();
  const undone = view.locator('[data-entry-id="e-p12"]');
  await expect(undone.getByTestId('activity-undone')).toHaveText('已撤销');
  await expect(view.getByTestId('activity-summary').first()).toHaveText('你撤销了对项目 p12 的更改');

  await view.locator('[data-entry-id="e-p11"]').getByTestId('activity-undo').click();
  await expect(view.getByTestId('activity-conflict')).toHaveText('无法撤销：项目“p11”之后已被修改');
  await snap(page, 'activity-conflict');
});
