import { expect, test, type Locator, type Page } from '@playwright/test';
import { seed, stored } from './fixtures';

const COUNT = 10_000;

function manyProjects() {
  return Array.from({ length: COUNT }, (_, i) => ({
    id: `p${i}`,
    title: `Project ${i}`,
    description: i % 2 ? `Service number ${i}` : '',
    path: `/srv/code/${i}`,
  }));
}

async function open(page: Page) {
  await seed(page, { projects: manyProjects() });
  await page.goto('/index.html');
  await expect(page.locator('html[data-board-ready="true"]')).toHaveCount(1);
  await expect(page.getByTestId('view-title')).toContainText(String(COUNT));
}

const content = (page: Page) => page.getByTestId('board-content');
const scrollTo = (page: Page, where: 'top' | 'bottom') =>
  content(page).evaluate((el, w) => {
    el.scrollTop = w === 'top' ? 0 : el.scrollHeight;
  }, where);

for (const view of ['card', 'list'] as const) {
  const attr = view === 'card' ? 'data-project-card' : 'data-project-row';

  test(`${view} view: ten thousand projects put a screenful on the page and scroll to the last`, async ({ page }) => {
    await open(page);
    if (view === 'list') await page.getByRole('button', { name: '列表视图' }).click();
    await expect(page.locator(`[${attr}="p0"]`)).toBeVisible();
    expect(await page.locator(`[${attr}]`).count()).toBeLessThan(100);
    await scrollTo(page, 'bottom');
    await expect(page.locator(`[${attr}="p${COUNT - 1}"]`)).toBeInViewport();
    await expect(page.locator(`[${attr}="p0"]`)).toHaveCount(0);
    expect(await page.locator(`[${attr}]`).count()).toBeLessThan(100);
  });
}

test('search, focus and reordering see every project of a long board', async ({ page }) => {
  await open(page);

  // A project far down the list is found, and the empty state still appears.
  const search = page.getByPlaceholder('搜索项目（标题、简介、路径）');
  await search.fill('Project 9876');
  await expect(page.locator('[data-project-card]')).toHaveCount(1);
  await expect(page.locator('[data-project-card="p9876"]')).toBeVisible();
  await search.fill('nothing like this');
  await expect(page.getByText('未找到匹配项目')).toBeVisible();
  await search.fill('');

  // The card holding the focus stays on the page while it is scrolled away, so the keyboard
  // does not lose its place.
  const edit = page.locator('[data-project-card="p1"]').getByRole('button', { name: '编辑项目' });
  await edit.focus();
  await scrollTo(page, 'bottom');
  await expect(page.locator(`[data-project-card="p${COUNT - 1}"]`)).toBeInViewport();
  expect(await page.evaluate(() => document.activeElement?.closest('[data-project-card]')?.getAttribute('data-project-card'))).toBe('p1');
  await page.keyboard.press('Tab');
  expect(await page.evaluate(() => document.activeElement?.closest('[data-project-card]') !== null)).toBe(true);
  await scrollTo(page, 'top');

  // Dropping the first card on the second reorders the whole catalogue, not the drawn part.
  const from = (await page.locator('[data-project-card="p0"]').boundingBox())!;
  const to = (await page.locator('[data-project-card="p1"]').boundingBox())!;
  await page.mouse.move(from.x + from.width / 2, from.y + 12);
  await page.mouse.down();
  await page.mouse.move(from.x + from.width / 2 + 10, from.y + 16, { steps: 3 });
  await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 12 });
  await page.mouse.move(to.x + to.width / 2 + 1, to.y + to.height / 2 + 1);
  await page.mouse.up();
  await expect
    .poll(async () => {
      const ids = (await stored(page)).projects.map((p: { id: string }) => p.id);
      return [ids.length, ...ids.slice(0, 3), ids[COUNT - 1]];
    })
    .toEqual([COUNT, 'p1', 'p0', 'p2', `p${COUNT - 1}`]);
});

// An open dialog, palette or menu keeps the board behind it still and out of reach of the
// keyboard and of screen readers, and does it without adding or removing a style sheet: every
// such change made WebKit rebuild the page's styles and keep about 1 MiB of memory per opening.
test('open layers hold the board still and out of reach without touching the style sheets', async ({ page }) => {
  await open(page);
  type Watch = { sheetChanges: number; boardWheels: number };
  await page.evaluate(() => {
    const w = window as unknown as Watch;
    w.sheetChanges = 0;
    w.boardWheels = 0;
    const isSheet = (node: Node) =>
      node instanceof HTMLStyleElement || (node instanceof HTMLLinkElement && node.rel === 'stylesheet');
    new MutationObserver((records) => {
      for (const record of records) {
        w.sheetChanges += [...record.addedNodes, ...record.removedNodes].filter(isSheet).length;
      }
    }).observe(document.documentElement, { childList: true, subtree: true });
    // Seen after the layer's own listener on the document: a wheel that reached the board and
    // was left to scroll it.
    const board = document.querySelector('[data-testid="board-content"]')!;
    window.addEventListener(
      'wheel',
      (event) => {
        if (board.contains(event.target as Node) && !event.defaultPrevented) w.boardWheels++;
      },
      { passive: true },
    );
  });
  const sheets = await page.evaluate(() => document.styleSheets.length);
  const hidden = () => content(page).evaluate((el) => el.closest('[aria-hidden="true"]') !== null);
  const boardWheels = () => page.evaluate(() => (window as unknown as Watch).boardWheels);
  const board = (await content(page).boundingBox())!;
  const wheelOverBoard = async () => {
    await page.mouse.move(board.x + board.width / 2, board.y + board.height - 20);
    await page.mouse.wheel(0, 800);
  };
  const layers: Array<{ name: string; open: () => Promise<void>; layer: Locator; inside?: Locator; escapes?: number }> = [
    {
      name: 'palette',
      open: () => page.keyboard.press('Control+k'),
      layer: page.getByTestId('quick-open'),
      // What scrolls inside the layer still scrolls.
      inside: page.getByTestId('quick-open').getByRole('listbox'),
      // Tab opened the selected project's actions, which the first Escape leaves.
      escapes: 2,
    },
    {
      name: 'MCP dialog',
      open: () => page.getByRole('button', { name: 'MCP 信息' }).click(),
      layer: page.getByRole('dialog'),
    },
    {
      name: 'card menu',
      open: () => page.locator('[data-project-card="p0"]').getByRole('button', { name: '更多操作' }).click(),
      layer: page.getByRole('menu'),
    },
  ];
  for (const { name, open: openLayer, layer, inside, escapes = 1 } of layers) {
    await openLayer();
    await expect(layer, name).toBeVisible();
    await expect.poll(hidden, name).toBe(true);

    await wheelOverBoard();
    if (inside) {
      const box = (await inside.boundingBox())!;
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.wheel(0, 300);
      await expect.poll(() => inside.evaluate((el) => el.scrollTop), name).toBeGreaterThan(0);
    }
    expect(await boardWheels(), name).toBe(0);
    expect(await content(page).evaluate((el) => el.scrollTop), name).toBe(0);

    for (let i = 0; i < 4; i++) await page.keyboard.press('Tab');
    expect(await layer.evaluate((el) => el.contains(document.activeElement)), name).toBe(true);

    for (let i = 0; i < escapes; i++) await page.keyboard.press('Escape');
    await expect(layer, name).toHaveCount(0);
    await expect.poll(hidden, name).toBe(false);
  }
  expect(await page.evaluate(() => (window as unknown as Watch).sheetChanges)).toBe(0);
  expect(await page.evaluate(() => document.styleSheets.length)).toBe(sheets);

  // With every layer closed the same wheel scrolls the board: the checks above could see it.
  await wheelOverBoard();
  await expect.poll(boardWheels).toBe(1);
  await expect.poll(() => content(page).evaluate((el) => el.scrollTop)).toBeGreaterThan(0);
});
