// Input-to-paint of each key press in the project editor with 2,000 projects on the board
// behind it, in the web preview (Debian chromium, software rendering). Each key is a real key
// event; its latency runs from the event's time stamp to the end of the first frame drawn after
// it (the frame's rendering step, then a task). Run after `npm run build` in frontend/:
//   node bench/ui/editor-typing.mjs [runs]
// The window's own figure comes from bench/desktop/editor-typing.mjs.
import { spawn } from 'node:child_process';
import { loadavg } from 'node:os';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { median, percentile, waitForServer } from '../lib/page-bench.mjs';
import { boardOf, TEXT, TYPING_PROBE } from '../lib/typing.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const dist = join(root, 'frontend/dist');
const require = createRequire(join(root, 'e2e/package.json'));
const { chromium } = require('@playwright/test');

const RUNS = Number(process.argv[2] ?? 3);
const PORT = 4417;
const PROJECTS = 2000;
const GOAL_P95_MS = 16;
const STORAGE_KEY = 'mirol-go:p0-web-config';

async function typeOnce(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${PORT}/seed`);
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [STORAGE_KEY, JSON.stringify(boardOf(PROJECTS))]);
  await page.goto(`http://127.0.0.1:${PORT}/index.html`);
  await page.waitForFunction((n) => (document.querySelector('[data-testid="view-title"]')?.textContent ?? '').includes(String(n)), PROJECTS, {
    timeout: 120_000,
  });
  await page.locator('[data-project-card="p1"]').getByRole('button', { name: '编辑项目' }).click();
  const field = page.locator('#project-description');
  await field.waitFor();
  await page.waitForTimeout(500);
  await field.click();
  await page.evaluate(TYPING_PROBE);
  for (let i = 0; i < TEXT.length; i++) {
    await page.keyboard.type(TEXT[i]);
    await page.waitForFunction((n) => window.__typing.length >= n, i + 1);
  }
  const latencies = await page.evaluate(() => window.__typing);
  const typed = await field.inputValue();
  await context.close();
  if (!typed.endsWith(TEXT)) throw new Error(`typed text went missing: ${JSON.stringify(typed)}`);
  return latencies;
}

const server = spawn('node', [join(root, 'e2e/web/serve.mjs'), dist, String(PORT)], { stdio: 'ignore' });
try {
  await waitForServer(`http://127.0.0.1:${PORT}/index.html`);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking'],
  });
  const all = [];
  for (let run = 0; run < RUNS; run++) all.push(...(await typeOnce(browser)));
  await browser.close();
  const p95 = percentile(all, 95);
  console.log(`editor typing, web preview, ${PROJECTS} projects on the board, ${all.length} key presses`);
  console.log(`  load average: ${loadavg().map((l) => l.toFixed(2)).join(' ')} (figures are only comparable on a quiet machine)`);
  console.log(`  input-to-paint p50 ${median(all).toFixed(1)} ms, p95 ${p95.toFixed(1)} ms, max ${Math.max(...all).toFixed(1)} ms`);
  console.log(`  goal p95 <= ${GOAL_P95_MS} ms: ${p95 <= GOAL_P95_MS ? 'met' : 'NOT met'}`);
} finally {
  server.kill();
}
