// Board first-render time in the web preview for a large catalogue against a small one, and
// the size of the built bundle. Run after `npm run build` in frontend/:
//   node bench/ui/first-render.mjs [runs]
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const dist = join(root, 'frontend/dist');
const require = createRequire(join(root, 'e2e/package.json'));
const { chromium } = require('@playwright/test');

const RUNS = Number(process.argv[2] ?? 7);
const PORT = 4391;
const SIZES = [20, 2000];
const STORAGE_KEY = 'mirol-go:p0-web-config';

function makeConfig(count) {
  const categories = Array.from({ length: 8 }, (_, i) => ({ id: `c${i}`, name: `Category ${i}` }));
  const words = ['api', 'web', 'worker', 'docs', 'infra', 'mobile', 'data', 'tools'];
  const projects = Array.from({ length: count }, (_, i) => ({
    id: `p${i}`,
    title: `${words[i % words.length]}-${i}`,
    description: i % 3 === 0 ? '' : `Service ${i} handling ${words[(i * 7) % words.length]} traffic`,
    path: `/Users/dev/code/${words[i % words.length]}/${i}`,
    url: i % 4 === 0 ? `http://localhost:${3000 + (i % 100)}` : '',
    icon: i % 5 === 0 ? 'terminal' : null,
    iconColor: i % 2 === 0 ? 'blue' : null,
    editorId: null,
    categoryId: i % 9 === 0 ? null : `c${i % 8}`,
    presets: [
      { id: `s${i}a`, name: 'Start', command: './start.sh' },
      { id: `s${i}b`, name: 'Test', command: 'npm test' },
    ],
    defaultPresetId: `s${i}a`,
  }));
  return { projects, categories };
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

async function waitForServer(url) {
  for (let i = 0; i < 100; i++) {
    try {
      if ((await fetch(url)).ok) return;
    } catch {
      // not up yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`server at ${url} did not start`);
}

async function measure(browser, config, count) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  // Seed the preview's storage from another page of the same origin, so that writing the
  // catalogue is not counted as part of the board's start.
  await page.goto(`http://127.0.0.1:${PORT}/seed`);
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [STORAGE_KEY, JSON.stringify(config)]);
  await page.goto(`http://127.0.0.1:${PORT}/index.html`);
  // The first card's title carries element timing: its entry is the paint of the loaded board.
  const first = await page.evaluate(
    () =>
      new Promise((resolve) => {
        new PerformanceObserver((list, observer) => {
          const entry = list.getEntries().find((e) => e.identifier === 'mirol-board');
          if (entry) {
            observer.disconnect();
            resolve(entry.renderTime || entry.startTime);
          }
        }).observe({ type: 'element', buffered: true });
      }),
  );
  await page.waitForFunction((n) => document.querySelectorAll('[data-project-card]').length >= n, count, {
    timeout: 120_000,
    polling: 'raf',
  });
  const all = await page.evaluate(() => performance.now());
  await context.close();
  return { first, all };
}

function bundleFigures() {
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  const assets = join(dist, 'assets');
  const rows = readdirSync(assets)
    .filter((f) => f.endsWith('.js') || f.endsWith('.css'))
    .map((f) => {
      const bytes = readFileSync(join(assets, f));
      return { file: f, raw: statSync(join(assets, f)).size, gzip: gzipSync(bytes).length, initial: html.includes(f) };
    });
  const sum = (list, key) => list.reduce((s, r) => s + r[key], 0);
  const js = rows.filter((r) => r.file.endsWith('.js'));
  const css = rows.filter((r) => r.file.endsWith('.css'));
  return { rows, js, css, sum };
}

const kb = (n) => `${(n / 1024).toFixed(1)} KB`;

const server = spawn(process.execPath, [join(root, 'e2e/web/serve.mjs'), dist, String(PORT)], { stdio: 'ignore' });
try {
  await waitForServer(`http://127.0.0.1:${PORT}/index.html`);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-quic', '--no-first-run', '--disable-component-update', '--disable-sync'],
  });
  const configs = Object.fromEntries(SIZES.map((n) => [n, makeConfig(n)]));
  const results = Object.fromEntries(SIZES.map((n) => [n, { first: [], all: [] }]));
  await measure(browser, configs[20], 20); // warm the browser and the server's file cache
  for (let run = 0; run < RUNS; run++) {
    for (const n of run % 2 ? [...SIZES].reverse() : SIZES) {
      const r = await measure(browser, configs[n], n);
      results[n].first.push(r.first);
      results[n].all.push(r.all);
    }
  }
  await browser.close();

  console.log(`Board first render in the web preview: paint of the first card of the loaded board (median of ${RUNS} runs, ms since navigation start)`);
  for (const n of SIZES) {
    console.log(
      `  ${String(n).padStart(5)} projects: first render ${median(results[n].first).toFixed(1)} ms` +
        `  (every card drawn ${median(results[n].all).toFixed(1)} ms)`,
    );
  }
  const ratio = median(results[2000].first) / median(results[20].first);
  console.log(`  ratio 2000/20: ${ratio.toFixed(2)}x (goal < 1.5x) ${ratio < 1.5 ? 'OK' : 'OVER'}`);

  const { rows, js, css, sum } = bundleFigures();
  console.log('Bundle (frontend/dist/assets)');
  for (const r of rows) {
    console.log(`  ${r.file.padEnd(32)} raw ${kb(r.raw).padStart(10)}  gzip ${kb(r.gzip).padStart(9)}${r.initial ? '  (initial)' : '  (lazy)'}`);
  }
  const jsInitial = js.filter((r) => r.initial);
  console.log(`  JS total:   raw ${kb(sum(js, 'raw'))}, gzip ${kb(sum(js, 'gzip'))} (goal <= 350 KB gzip) ${sum(js, 'gzip') <= 350 * 1024 ? 'OK' : 'OVER'}`);
  console.log(`  JS initial: raw ${kb(sum(jsInitial, 'raw'))}, gzip ${kb(sum(jsInitial, 'gzip'))}`);
  console.log(`  CSS total:  raw ${kb(sum(css, 'raw'))}, gzip ${kb(sum(css, 'gzip'))}`);
} finally {
  server.kill();
}
