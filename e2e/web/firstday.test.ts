import { expect, test, type Page } from '@playwright/test';
import { sampleProjects, seed, stored } from './fixtures';

// What a new user meets in the first hour: the keyboard, messages, tooltips and small controls.

async function open(page: Page) {
  await page.goto('/index.html');
  await expect(page.locator('html[data-board-ready="true"]')).toHaveCount(1);
}

async function snap(page: Page, name: string) {
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(350);
  await page.screenshot({ path: test.info().outputPath(`${name}.png`) });
}

const focusedLabel = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    return active && active !== document.body ? active.getAttribute('aria-label') || active.textContent?.trim() || active.tagName : null;
  });

test('the focus goes round the page and Ctrl+K always types into the palette', async ({ page }) => {
  await seed(page, { projects: sampleProjects() });
  await open(page);
  await page.keyboard.press('Tab');
  const first = await focusedLabel(page);
  expect(first).not.toBeNull();
  // Shift+Tab from the first control goes to the last one, not out of the page.
  await page.keyboard.press('Shift+Tab');
  const last = await focusedLabel(page);
  expect(last).not.toBeNull();
  expect(last).not.toBe(first);
  await page.keyboard.press('Tab');
  expect(await focusedLabel(page)).toBe(first);

  // With nothing focused at all, Ctrl+K still puts the caret in the palette.
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press('Control+k');
  const field = page.getByRole('combobox');
  await expect(field).toBeFocused();
  await page.keyboard.type('docs');
  await expect(field).toHaveValue('docs');
  // Pressed again while open, it keeps the caret there.
  await page.getByTestId('quick-open').getByRole('listbox').click();
  await page.keyboard.press('Control+k');
  await expect(field).toBeFocused();
  await page.keyboard.press('Escape');

  // A dialog opened from the keyboard gives the focus back to its control when it closes.
  const gear = page.getByRole('button', { name: '设置', exact: true });
  await gear.focus();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('dialog')).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await expect(gear).toBeFocused();
});

test('tooltips stay on one line, go away for dialogs and name cut titles in full', async ({ page }) => {
  const long = 'A project whose title is far too long to fit on the card at all';
  await seed(page, { projects: [...sampleProjects(), { id: 'p9', title: long, path: '/srv/long' }] });
  await open(page);
  for (const label of ['设置', '列表视图', '切换到深色主题']) {
    await page.getByRole('button', { name: label, exact: true }).hover();
    const tip = page.getByTestId('tooltip');
    await expect(tip).toHaveText(label);
    // One line: a short Chinese label is never wrapped after a character or two.
    expect((await tip.boundingBox())!.height).toBeLessThan(30);
    await page.mouse.move(5, 790);
    await expect(tip).toHaveCount(0);
  }
  await expect(page.getByRole('button', { name: '设置', exact: true })).not.toHaveAttribute('title', /.*/);
  await snap(page, 'tooltip-zh');

  await page.getByRole('button', { name: '设置', exact: true }).hover();
  await expect(page.getByTestId('tooltip')).toBeVisible();
  await page.getByRole('button', { name: '设置', exact: true }).click();
  await expect(page.getByRole('dialog')).toBeVisible();
  await expect(page.getByTestId('tooltip')).toHaveCount(0);
  await page.keyboard.press('Escape');

  await page.locator('[data-project-card="p9"] h3').hover();
  await expect(page.getByTestId('tooltip')).toHaveText(long);
  // A title that fits has nothing to add.
  await page.locator('[data-project-card="p2"] h3').hover();
  await page.waitForTimeout(700);
  await expect(page.getByTestId('tooltip')).toHaveCount(0);
});

test('error messages are dark in the dark window', async ({ page }) => {
  await seed(page, { appearance: { colorMode: 'dark', language: 'en-US' }, projects: sampleProjects() });
  await open(page);
  await page.locator('[data-project-card="p1"]').getByRole('button', { name: 'Start' }).click();
  const toast = page.locator('[data-toast][data-type="error"]');
  await expect(toast).toContainText('Could not start ComfyUI · Start');
  const background = await toast.evaluate((el) => getComputedStyle(el).backgroundColor);
  const [r, g, b] = background.match(/\d+/g)!.map(Number);
  expect(0.2126 * r! + 0.7152 * g! + 0.0722 * b!).toBeLessThan(80);
  await snap(page, 'error-toast-dark-en');
});

test('categories: a visible control makes one, deleting offers Undo, renaming edits the shown name', async ({ page }) => {
  await seed(page, { appearance: { language: 'en-US' }, projects: sampleProjects() });
  await open(page);
  await page.getByTestId('new-category').click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByRole('textbox')).toHaveValue('Category 3');
  await dialog.getByRole('textbox').press('Enter');
  await expect(page.getByText('Created category Category 3')).toBeVisible();

  // The stored default name is shown and edited in the interface language; saved unchanged,
  // it stays as stored.
  await page.locator('[data-category-row="category-2"]').click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Rename' }).click();
  await expect(dialog.getByRole('textbox')).toHaveValue('Category 2');
  await dialog.getByRole('textbox').press('Enter');
  await expect(dialog).toHaveCount(0);
  expect((await stored(page)).categories[1]).toEqual({ id: 'category-2', name: '分类 2' });

  await page.locator('[data-category-row="category-2"]').click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Delete' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await expect(page.getByText('Deleted category Category 2')).toBeVisible();
  await snap(page, 'category-deleted-undo-en');
  await page.getByRole('button', { name: 'Undo' }).click();
  await expect(page.getByText('Restored category Category 2')).toBeVisible();
  const after = await stored(page);
  expect(after.categories.map((c: { id: string }) => c.id).slice(0, 2)).toEqual(['category-1', 'category-2']);
  expect(after.projects.find((p: { id: string }) => p.id === 'p2').categoryId).toBe('category-2');
});

test('the editor shows the glyph and colour the card shows for a project an agent made', async ({ page }) => {
  await seed(page, { projects: [{ id: 'a1', title: 'Agent made', path: '/srv/agent', icon: null, iconColor: null, presets: [] }] });
  await open(page);
  const card = page.locator('[data-project-card="a1"]');
  const glyph = await card.locator('[data-icon]').first().getAttribute('data-icon');
  const colour = await card.locator('[data-icon]').first().evaluate((el) => getComputedStyle(el).backgroundColor);
  await card.getByRole('button', { name: '编辑项目' }).click();
  const icon = page.getByRole('dialog').getByTestId('editor-icon');
  await expect(icon).toHaveAttribute('data-icon', glyph!);
  expect(await icon.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe(colour);
  await expect(page.getByRole('dialog').locator('button[aria-pressed="true"][aria-label^="选择"]')).toHaveCount(1);
});

test('a new search starts at the top of the board', async ({ page }) => {
  const many = Array.from({ length: 80 }, (_, i) => ({ id: `m${i}`, title: `Project ${String(i).padStart(2, '0')}`, path: `/srv/m${i}` }));
  await seed(page, { projects: many });
  await open(page);
  const content = page.getByTestId('board-content');
  await content.evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
  await expect.poll(() => content.evaluate((el) => el.scrollTop)).toBeGreaterThan(200);
  await page.getByPlaceholder('搜索项目（标题、简介、路径）').fill('Project 0');
  await expect.poll(() => content.evaluate((el) => el.scrollTop)).toBe(0);
  await expect(page.locator('[data-project-card="m0"]')).toBeVisible();
});

// The changed screens in both languages and colour modes, for a person to look at.
for (const language of ['zh-CN', 'en-US']) {
  for (const colorMode of ['light', 'dark']) {
    test(`editor messages and warnings, ${language}, ${colorMode}`, async ({ page }) => {
      await seed(page, { appearance: { language, colorMode }, projects: sampleProjects() });
      await open(page);
      await page.locator('[data-category-row="category-1"]').click();
      await page.getByTestId('new-category').hover();
      await snap(page, `board-${language}-${colorMode}`);
      await page.getByRole('button', { name: language === 'zh-CN' ? '新建项目' : 'New project', exact: true }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByLabel(language === 'zh-CN' ? '项目路径' : 'Project path').fill('/home/ann/docs');
      await dialog.locator('#project-url').fill('ftp://x');
      await page.keyboard.press('Enter');
      await expect(dialog.locator('[aria-invalid="true"]')).toHaveCount(3);
      await snap(page, `editor-errors-${language}-${colorMode}`);
    });
  }
}
