import { expect, test, type Page } from '@playwright/test';
import { sampleProjects, seed, stored } from './fixtures';

async function openBoard(page: Page) {
  await page.goto('/index.html');
  await expect(page.locator('html[data-board-ready="true"]')).toHaveCount(1);
}

async function openSettings(page: Page, label = '设置') {
  await page.getByRole('button', { name: label, exact: true }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog).toBeVisible();
  return dialog;
}

async function snap(page: Page, name: string) {
  await page.waitForTimeout(150);
  await page.screenshot({ path: test.info().outputPath(`${name}.png`) });
}

const tabs: [string, string][] = [
  ['常规', 'General'],
  ['编辑器', 'Editors'],
  ['终端', 'Terminals'],
  ['MCP', 'MCP'],
  ['备份', 'Backup'],
  ['关于', 'About'],
];

test('a language change relabels the dialog at once and the board after the save', async ({ page }) => {
  await seed(page, { projects: sampleProjects() });
  // The page's clock stands still unless the test moves it, so "before the save" is certain.
  await page.clock.install();
  await openBoard(page);
  const dialog = await openSettings(page);
  await expect(dialog.getByRole('tab')).toHaveText(tabs.map(([zh]) => zh));
  await page.clock.pauseAt(Date.now() + 60_000);
  await dialog.getByLabel('界面语言').selectOption('en-US');
  // The dialog follows its draft immediately, before anything is stored.
  await expect(dialog.getByRole('tab')).toHaveText(tabs.map(([, en]) => en));
  await expect(dialog.getByLabel('Language')).toContainText('Chinese');
  await page.clock.runFor(200);
  await expect(page.getByTestId('view-title')).toHaveText('全部项目（3）');
  expect((await stored(page)).appearance?.language).not.toBe('en-US');
  // The board follows once the quarter-second save has gone through.
  await page.clock.runFor(100);
  await expect(page.getByTestId('view-title')).toHaveText('All Projects (3)');
  expect((await stored(page)).appearance.language).toBe('en-US');
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();
});

test('a theme colour shows on the board and survives a reload; other fields stay as stored', async ({ page }) => {
  await seed(page, { appearance: { themeColor: 'blue', interfaceFont: 'geist', colorMode: 'light', language: 'zh-CN' } });
  await openBoard(page);
  const dialog = await openSettings(page);
  await dialog.getByRole('button', { name: '选择粉色背景色' }).click();
  await expect(dialog.getByRole('button', { name: '选择粉色背景色' })).toHaveAttribute('aria-pressed', 'true');
  const accent = () =>
    page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--app-accent').trim());
  await expect.poll(accent).toBe('#f45c96');
  expect((await stored(page)).appearance).toEqual({
    themeColor: 'pink',
    interfaceFont: 'geist',
    colorMode: 'light',
    language: 'zh-CN',
  });

  // The custom swatch starts from the accent of the named colour.
  await dialog.getByRole('button', { name: '自定义主题色' }).click();
  await expect(page.getByLabel('HEX 颜色')).toHaveValue('#F45C96');
  await page.getByLabel('HEX 颜色').fill('12ab34');
  await expect.poll(accent).toBe('#12ab34');
  await expect(dialog.getByTestId('custom-color-dot')).toBeVisible();
  await snap(page, 'custom-colour-popover');
  await page.keyboard.press('Escape'); // closes the popover
  await page.keyboard.press('Escape'); // closes the dialog
  await expect(page.getByRole('dialog')).toBeHidden();
  await page.reload();
  await expect(page.locator('html[data-board-ready="true"]')).toHaveCount(1);
  await expect.poll(accent).toBe('#12ab34');
});

test('suggested editors are only added on request; deleting the default passes it on; closing saves at once', async ({ page }) => {
  await openBoard(page);
  const dialog = await openSettings(page);
  await dialog.getByRole('tab', { name: '编辑器' }).click();
  // The preview finds no installed editor, so it suggests the well-known ones, none configured.
  const suggestions = dialog.getByTestId('editor-suggestion');
  const rows = dialog.locator('li[data-default]');
  await expect(suggestions).toHaveText([/^Zed/, /^VS Code/, /^Cursor/]);
  await expect(rows).toHaveCount(0);
  await expect(dialog.getByTestId('editor-suggestions')).toContainText('常用编辑器');
  await snap(page, 'editor-suggestions');
  await dialog.getByRole('button', { name: '添加', exact: true }).click();
  await expect(dialog.getByTestId('add-row')).toContainText('新增');
  await dialog.getByTestId('add-row').getByRole('button', { name: '选择' }).click();
  await expect(page.getByText('选择可执行文件失败: 文件选择需要桌面应用')).toBeVisible();
  await snap(page, 'editor-add-row');
  await dialog.getByTestId('add-row').getByRole('button', { name: '取消' }).click();
  await expect(dialog.getByTestId('add-row')).toHaveCount(0);

  await dialog.getByRole('button', { name: '添加 Zed' }).click();
  await dialog.getByRole('button', { name: '添加 VS Code' }).click();
  await expect(rows).toHaveCount(2);
  await expect(suggestions).toHaveText([/^Cursor/]);
  await expect(rows.nth(1)).toContainText('Zed');
  await expect(rows.nth(1)).toHaveAttribute('data-default', 'true');
  await rows.nth(1).getByRole('button', { name: '删除编辑器' }).click();
  await expect(rows).toHaveCount(1);
  await expect(rows.nth(0)).toContainText('VS Code');
  await expect(rows.nth(0)).toHaveAttribute('data-default', 'true');
  await expect(suggestions).toHaveText([/^Zed/, /^Cursor/]);
  await dialog.getByTestId('settings-close').click();
  await expect(page.getByRole('dialog')).toBeHidden();
  const config = await stored(page);
  expect(config.editors.map((e: { name: string; command: string }) => [e.name, e.command])).toEqual([
    ['VS Code', 'code'],
  ]);
  expect(config.defaultEditorId).toBe(config.editors[0].id);
});

test('the backup tab sums up the configuration; file choosers need the desktop app', async ({ page }) => {
  await seed(page, { projects: sampleProjects() });
  await openBoard(page);
  const dialog = await openSettings(page);
  await dialog.getByRole('tab', { name: '备份' }).click();
  await expect(dialog.getByText('项目', { exact: true }).locator('..')).toContainText('3个');
  await expect(dialog.getByText('配置大小').locator('..')).toContainText(/\d\.\dKB/);
  await dialog.getByRole('button', { name: '导出配置' }).click();
  await expect(page.getByText('导出失败: 文件选择需要桌面应用')).toBeVisible();
});

for (const [language, mode] of [
  ['zh-CN', 'light'],
  ['en-US', 'light'],
  ['zh-CN', 'dark'],
  ['en-US', 'dark'],
] as const) {
  test(`every tab in ${language}, ${mode}`, async ({ page }) => {
    await seed(page, {
      projects: sampleProjects(),
      terminals: [
        { id: 'system', name: '系统默认终端', kind: 'system', command: '' },
        { id: 'k', name: 'kitty', kind: 'custom', command: '/usr/bin/kitty' },
      ],
      appearance: { language, colorMode: mode, themeColor: 'violet' },
    });
    await openBoard(page);
    const dialog = await openSettings(page, language === 'en-US' ? 'Settings' : '设置');
    const names = tabs.map(([zh, en]) => (language === 'en-US' ? en : zh));
    for (const [i, name] of names.entries()) {
      await dialog.getByRole('tab', { name, exact: true }).click();
      await expect(dialog.getByRole('tab', { name, exact: true })).toHaveAttribute('data-state', 'active');
      await snap(page, `settings-${language}-${mode}-${i + 1}-${tabs[i][1].toLowerCase()}`);
    }
  });
}
