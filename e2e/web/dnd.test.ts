import { expect, test, type Locator, type Page } from '@playwright/test';
import { sampleProjects, seed, stored } from './fixtures';

async function open(page: Page) {
  await page.goto('/index.html');
  await expect(page.locator('html[data-board-ready="true"]')).toHaveCount(1);
}

// A real pointer drag: press, pass the six-pixel threshold, travel in steps, release.
async function drag(page: Page, from: Locator, to: Locator, options: { snap?: string; preview?: boolean; at?: (box: { x: number; y: number; width: number; height: number }) => { x: number; y: number } } = {}) {
  // Measured once the previous drop has settled: a card still sliding into place is elsewhere.
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
  const a = (await from.boundingBox())!;
  const b = (await to.boundingBox())!;
  const start = { x: a.x + a.width / 2, y: a.y + 12 };
  const end = options.at ? options.at(b) : { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 10, start.y + 4, { steps: 3 });
  await page.mouse.move(end.x, end.y, { steps: 12 });
  await page.mouse.move(end.x + 1, end.y + 1);
  if (options.snap) {
    await page.waitForTimeout(250);
    if (options.preview) await expect(page.getByTestId('drag-preview')).toBeVisible();
    await page.screenshot({ path: test.info().outputPath(`${options.snap}.png`) });
  }
  await page.mouse.up();
}

const cards = (page: Page) => page.locator('[data-project-card]');
const order = async (page: Page, attr = 'data-project-card') =>
  page.locator(`[${attr}]`).evaluateAll((els, a) => els.map((e) => e.getAttribute(a)), attr);
const storedOrder = async (page: Page) => (await stored(page)).projects.map((p: any) => p.id);

for (const view of ['card', 'list'] as const) {
  const attr = view === 'card' ? 'data-project-card' : 'data-project-row';
  const item = (page: Page, id: string) => page.locator(`[${attr}="${id}"]`);

  test(`${view} view: reorders projects and moves one to a category`, async ({ page }) => {
    await seed(page, { projects: sampleProjects() });
    await open(page);
    if (view === 'list') await page.getByRole('button', { name: '列表视图' }).click();
    await expect(page.locator(`[${attr}]`)).toHaveCount(3);

    // First onto third gives second, third, first; and back again.
    await drag(page, item(page, 'p1'), item(page, 'p3'), { snap: `${view}-drag-in-progress`, preview: true });
    await expect.poll(() => order(page, attr)).toEqual(['p2', 'p3', 'p1']);
    expect(await storedOrder(page)).toEqual(['p2', 'p3', 'p1']);
    await drag(page, item(page, 'p1'), item(page, 'p2'));
    await expect.poll(() => order(page, attr)).toEqual(['p1', 'p2', 'p3']);
    await expect(page.getByText('配置已保存')).toHaveCount(0);

    // Onto a category row, and onto the uncategorized row.
    await drag(page, item(page, 'p3'), page.locator('[data-category-row="category-1"]'), { snap: `${view}-drag-over-category`, preview: true });
    await expect.poll(async () => (await stored(page)).projects[2].categoryId).toBe('category-1');
    await expect(page.locator('[data-category-row="category-1"]')).toContainText('2');
    await drag(page, item(page, 'p1'), page.locator('[data-category-row="uncategorized"]'));
    await expect.poll(async () => (await stored(page)).projects[0].categoryId).toBeNull();
  });
}

test('a short press stays a click; a search limits the reorder to the shown projects', async ({ page }) => {
  const projects = [
    { id: 'a1', title: 'Alpha one', path: '/a1' },
    { id: 'x1', title: 'Hidden', path: '/x1' },
    { id: 'a2', title: 'Alpha two', path: '/a2' },
    { id: 'x2', title: 'Other', path: '/x2' },
    { id: 'a3', title: 'Alpha three', path: '/a3' },
  ];
  await seed(page, { projects });
  await open(page);
  // Under six pixels of movement the edit button still opens the editor.
  const edit = page.locator('[data-project-card="a1"]').getByRole('button', { name: '编辑项目' });
  const box = (await edit.boundingBox())!;
  await page.mouse.move(box.x + 8, box.y + 8);
  await page.mouse.down();
  await page.mouse.move(box.x + 11, box.y + 10);
  await page.mouse.up();
  await expect(page.getByRole('dialog')).toContainText('编辑项目');
  await page.keyboard.press('Escape');

  await page.getByPlaceholder('搜索项目（标题、简介、路径）').fill('alpha');
  await expect(cards(page)).toHaveCount(3);
  await drag(page, page.locator('[data-project-card="a1"]'), page.locator('[data-project-card="a3"]'));
  await expect.poll(() => storedOrder(page)).toEqual(['a2', 'x1', 'a3', 'x2', 'a1']);
});

test('reorders categories by dragging their rows', async ({ page }) => {
  await seed(page, {
    categories: [
      { id: 'A', name: 'A' },
      { id: 'B', name: 'B' },
      { id: 'C', name: 'C' },
      { id: 'D', name: 'D' },
    ],
  });
  await open(page);
  const row = (id: string) => page.locator(`[data-category-row="${id}"]`);
  const categoryOrder = async () => (await stored(page))?.categories.map((c: any) => c.id);
  await drag(page, row('A'), row('C'), { snap: 'category-drag-in-progress' });
  await expect.poll(categoryOrder).toEqual(['B', 'C', 'A', 'D']);
  await drag(page, row('D'), row('B'));
  await expect.poll(categoryOrder).toEqual(['D', 'B', 'C', 'A']);
  // Released over the all-projects row, which is no target, it lands on the nearest row: its own.
  await drag(page, row('D'), row('all'));
  await page.waitForTimeout(300);
  expect(await categoryOrder()).toEqual(['D', 'B', 'C', 'A']);
  // Released below the list, it lands on the row whose centre is nearest: the last.
  await drag(page, row('B'), row('uncategorized'), { at: (b) => ({ x: b.x + b.width / 2, y: b.y + b.height + 120 }) });
  await expect.poll(categoryOrder).toEqual(['D', 'C', 'A', 'B']);
});
