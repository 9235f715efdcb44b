// The missing-folder marks at 10,000 projects, in the built page with a stand-in desktop runtime
// whose "missing_folders" answers after a delay: the board's first paint with the check against
// the same board whose check never answers (drawing must not wait), how many paths are asked
// for at start, after scrolling to the end and when the window gains the focus (only what is on
// screen, never the whole catalogue), how soon the first mark shows, and the frame intervals
// while scrolling. Run after `npm run build` in frontend/:
//   node bench/ui/missing-folders.mjs [runs]
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { boardPaintTime, median, percentile, scrollFrames, waitForServer } from '../lib/page-bench.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const dist = join(root, 'frontend/dist');
const require = createRequire(join(root, 'e2e/package.json'));
const { chromium } = require('@playwright/test');

const RUNS = Number(process.argv[2] ?? 5);
const PORT = 4393;
const COUNT = 10_000;
const ANSWER_DELAY_MS = 20; // a stat per path on a slow disk, and the bridge's round trip
const SCROLL_FRAMES = 90;
const SCROLL_STEP = 150;

function makeConfig() {
  const projects = Array.from({ length: COUNT }, (_, i) => ({
    id: `p${i}`,
    title: `project-${i}`,
    description: i % 3 ? `Service ${i}` : '',
    path: i % 7 === 0 ? `/home/dev/gone/${i}` : `/home/dev/code/${i}`,
    url: '',
    icon: null,
    iconColor: null,
    editorId: null,
    categoryId: null,
    presets: [{ id: `s${i}`, name: 'Start', command: './start.sh' }],
    defaultPresetId: `s${i}`,
  }));
  return {
    projects,
    categories: [],
    editors: [],
    defaultEditorId: null,
    terminals: [{ id: 'system', name: 'System', kind: 'system', command: '' }],
    defaultTerminalId: 'system',
    terminal: { kind: 'system', command: '' },
    appearance: { themeColor: 'blue', interfaceFont: 'geist', colorMode: 'light', language: 'en-US' },
  };
}

// The stand-in runtime: the configuration, and "missing_folders" answered after a delay (or
// never, for the baseline), recording how many paths each call asked about.
function installRuntime([config, delay, answer]) {
  const asked = [];
  Object.assign(window, {
    __asked: asked,
    mirol: {
      async call(method, ...args) {
        switch (method) {
          case 'load_config':
            return { config, revision: 'r1' };
          case 'missing_folders':
            asked.push(args[0].length);
            if (!answer) return new Promise(() => {});
            await new Promise((r) => setTimeout(r, delay));
            return args[0].filter((p) => p.includes('/gone/'));
          case 'get_mcp_status':
            return { name: 'MIROL MCP', available: false, address: '', url: '', configJson: {}, error: 'bench' };
          case 'load_recent_launches':
            return [];
          default:
            return null;
        }
      },
      on() {
        return () => {};
      },
    },
  });
}

const sum = (v) => v.reduce((s, x) => s + x, 0);

async function measure(browser, config, answer) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.addInitScript(installRuntime, [config, ANSWER_DELAY_MS, answer]);
  await page.goto(`http://127.0.0.1:${PORT}/index.html`);
  const first = await boardPaintTime(page);
  if (!answer) {
    await page.waitForTimeout(300);
    const frames = await scrollFrames(page, SCROLL_FRAMES, SCROLL_STEP);
    await context.close();
    return { first, frames };
  }
  await page.waitForSelector('[data-missing-folder]', { timeout: 30_000 });
  const marked = await page.evaluate(() => performance.now());
  await page.waitForTimeout(300);
  const atStart = await page.evaluate(() => [...window.__asked]);
  const frames = await scrollFrames(page, SCROLL_FRAMES, SCROLL_STEP);
  await page.evaluate(() => {
    const scroller = document.querySelector('[data-testid="board-content"]');
    scroller.scrollTop = scroller.scrollHeight;
  });
  await page.waitForTimeout(300);
  const afterScroll = await page.evaluate(() => [...window.__asked]);
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await page.waitForTimeout(300);
  const afterFocus = await page.evaluate(() => [...window.__asked]);
  const marks = await page.locator('[data-missing-folder]').count();
  await context.close();
  return {
    first,
    markDelay: marked - first,
    startPaths: sum(atStart),
    startCalls: atStart.length,
    scrollPaths: sum(afterScroll) - sum(atStart),
    focusPaths: sum(afterFocus) - sum(afterScroll),
    marks,
    frames,
  };
}

const server = spawn(process.execPath, [join(root, 'e2e/web/serve.mjs'), dist, String(PORT)], { stdio: 'ignore' });
try {
  await waitForServer(`http://127.0.0.1:${PORT}/index.html`);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
  });
  const config = makeConfig();
  await measure(browser, config, true); // warm the browser and the server's file cache
  const withCheck = [];
  const withoutAnswer = [];
  for (let run = 0; run < RUNS; run++) {
    withCheck.push(await measure(browser, config, true));
    withoutAnswer.push(await measure(browser, config, false));
  }
  await browser.close();
  const pick = (list, key) => list.map((r) => r[key]);
  const firstWith = median(pick(withCheck, 'first'));
  const firstWithout = median(pick(withoutAnswer, 'first'));
  const frames = withCheck.flatMap((r) => r.frames);
  const baseFrames = withoutAnswer.flatMap((r) => r.frames);
  console.log(`Missing-folder marks, ${COUNT} projects (every 7th folder gone), answers after ${ANSWER_DELAY_MS} ms, median of ${RUNS} runs`);
  console.log(`  first paint of the board: ${firstWith.toFixed(1)} ms with the check, ${firstWithout.toFixed(1)} ms when it never answers (ratio ${(firstWith / firstWithout).toFixed(2)}x, goal: drawing never waits, ~1.0x)`);
  console.log(`  first mark drawn ${median(pick(withCheck, 'markDelay')).toFixed(1)} ms after the board's first paint`);
  console.log(`  paths asked at start: ${median(pick(withCheck, 'startPaths'))} in ${median(pick(withCheck, 'startCalls'))} call(s) (of ${COUNT})`);
  console.log(`  paths asked while scrolling to the end: ${median(pick(withCheck, 'scrollPaths'))}; again on window focus: ${median(pick(withCheck, 'focusPaths'))}`);
  console.log(`  marks on screen at the end: ${median(pick(withCheck, 'marks'))}`);
  console.log(`  scrolling ${SCROLL_STEP} px a frame with the check: p50 ${percentile(frames, 50).toFixed(1)} ms, p95 ${percentile(frames, 95).toFixed(1)} ms, max ${Math.max(...frames).toFixed(1)} ms`);
  console.log(`  the same when it never answers:      p50 ${percentile(baseFrames, 50).toFixed(1)} ms, p95 ${percentile(baseFrames, 95).toFixed(1)} ms, max ${Math.max(...baseFrames).toFixed(1)} ms`);
} finally {
  server.kill();
}
