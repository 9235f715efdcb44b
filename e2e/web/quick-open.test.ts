import { expect, test, type Page } from '@playwright/test';
import { sampleProjects, seed } from './fixtures';

const RECENT_KEY = 'mirol-go:recent-launches';

async function open(page: Page, language = 'zh-CN', colorMode = 'light') {
  await seed(page, {
    projects: sampleProjects(),
    appearance: { themeColor: 'blue', interfaceFont: 'system', colorMode, language },
  });
  await page.goto('/index.html');
  await expect(page.locator('html[data-board-ready="true"]')).toHaveCount(1);
}

const palette = (page: Page) => page.getByTestId('quick-open');
const field = (page: Page) => palette(page).getByRole('combobox');
const options = (page: Page) => palette(page).getByRole('option');

async function activeTitle(page: Page): Promise<string> {
  const id = await field(page).getAttribute('aria-activedescendant');
  return (await page.locator(`[id="${id}"]`).getAttribute('data-project-id')) ?? '';
}

test('Ctrl+K opens the palette; typing, arrows and Enter launch through the board action', async ({ page }) => {
  await open(page);
  await page.keyboard.press('Control+k');
  await expect(field(page)).toBeFocused();
  await expect(options(page)).toHaveCount(3);
  await expect(options(page).first()).toHaveAttribute('aria-selected', 'true');

  await page.keyboard.type('docs');
  await expect(options(page)).toHaveCount(1);
  await expect(options(page).first()).toContainText('Docs site');
  await expect(options(page).first()).toContainText('分类 2');

  // Fuzzy: letters in order over title, path and category.
  await field(page).fill('cfy');
  await expect(options(page).first()).toContainText('ComfyUI');
  await field(page).fill('');
  await page.keyboard.press('ArrowDown');
  expect(await activeTitle(page)).toBe('p2');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  expect(await activeTitle(page)).toBe('p3');
  await expect(field(page)).toBeFocused();

  await field(page).fill('comfy');
  await page.keyboard.press('Enter');
  await expect(palette(page)).toHaveCount(0);
  // The preview cannot start a terminal and says so exactly as the card's launch button does.
  await expect(page.getByText('无法启动 ComfyUI · Start: 启动项目需要在桌面应用中使用')).toBeVisible();
});

test('"/" opens the palette only outside text fields; Escape closes; modifiers pick the action', async ({ page }) => {
  await open(page);
  await page.getByPlaceholder('搜索项目（标题、简介、路径）').click();
  await page.keyboard.press('/');
  await expect(palette(page)).toHaveCount(0);
  await page.locator('body').click({ position: { x: 5, y: 400 } });
  await page.keyboard.press('/');
  await expect(field(page)).toBeFocused();
  await expect(field(page)).toHaveValue('');
  await page.keyboard.press('Escape');
  await expect(palette(page)).toHaveCount(0);

  await page.keyboard.press('Control+k');
  await page.keyboard.type('scratch');
  await page.keyboard.press('Alt+Enter');
  await expect(page.getByText('无法在文件管理器中显示 /tmp/scratch', { exact: false })).toBeVisible();

  await page.keyboard.press('Control+k');
  await page.keyboard.type('scratch');
  await page.keyboard.press('Control+Enter');
  await expect(palette(page)).toHaveCount(0);
});

test('with an empty query the recent launches come first, then board order', async ({ page }) => {
  await page.addInitScript((key) => localStorage.setItem(key, JSON.stringify(['p3', 'gone', 'p2'])), RECENT_KEY);
  await open(page);
  await page.keyboard.press('Control+k');
  await expect(options(page)).toHaveCount(3);
  const ids = await options(page).evaluateAll((rows) => rows.map((row) => row.getAttribute('data-project-id')));
  expect(ids).toEqual(['p3', 'p2', 'p1']);
});

for (const [language, colorMode] of [
  ['en-US', 'dark'],
  ['zh-CN', 'dark'],
  ['en-US', 'light'],
] as const) {
  test(`palette screenshot, ${language} ${colorMode}`, async ({ page }) => {
    await open(page, language, colorMode);
    await page.keyboard.press('Control+k');
    await expect(options(page)).toHaveCount(3);
    await expect(palette(page)).toContainText(language === 'en-US' ? 'Open in editor' : '在编辑器中打开');
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: test.info().outputPath(`quick-open-${language}-${colorMode}.png`) });
  });
}
