// Input-to-paint of each key press in the project editor of the real window, with 2,000
// projects on the board behind it: real X key events (xdotool) into the window, each timed in
// the page from its event to the end of the first frame drawn after it.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
//     node bench/desktop/editor-typing.mjs <build>/src/app/mirol [runs]
//
// Needs WebKitWebDriver and xdotool.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { median, percentile } from '../lib/page-bench.mjs';
import { boardOf, TEXT, TYPING_PROBE } from '../lib/typing.mjs';
import { Driver, freePort } from '../lib/webdriver.mjs';
import { stop } from '../lib/desktop-app.mjs';

const appPath = resolve(process.argv[2] ?? 'build/src/app/mirol');
const RUNS = Number(process.argv[3] ?? 2);
const PROJECTS = 2000;
const GOAL_P95_MS = 33;

function windowOf(pid) {
  for (let i = 0; i < 40; i++) {
    try {
      const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], { encoding: 'utf8' }).trim().split('\n');
      if (ids[0]) return ids[0];
    } catch {
      // not mapped yet
    }
    execFileSync('sleep', ['0.25']);
  }
  throw new Error('the window never appeared');
}

async function typeOnce(root, run) {
  const dataDir = join(root, `data-${run}`);
  mkdirSync(dataDir);
  const inspector = await freePort();
  const app = spawn(appPath, [], {
    env: { ...process.env, HOME: join(root, 'home'), MIROL_P0_DATA_DIR: dataDir, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}` },
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  const driverPort = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${driverPort}`, `--target=127.0.0.1:${inspector}`], { stdio: 'ignore' });
  try {
    const page = new Driver(driverPort);
    await page.connect();
    // The window imports only folders that exist.
    const folders = join(root, 'projects');
    for (let i = 0; i < PROJECTS; i++) mkdirSync(join(folders, `project-${i}`), { recursive: true });
    const projects = boardOf(PROJECTS, folders).projects.map((p) => ({ ...p, categoryId: null }));
    const added = await page.run(`
      for (let i = 0; i < 400 && !document.querySelector('html[data-board-ready="true"]'); i++) await new Promise((r) => setTimeout(r, 50));
      const result = await window.mirol.call('import_projects', ${JSON.stringify(projects)});
      for (let i = 0; i < 1200; i++) {
        if (document.querySelector('[data-project-card] button[aria-label="编辑项目"]')) break;
        await new Promise((r) => setTimeout(r, 50));
      }
      document.querySelector('[data-project-card] button[aria-label="编辑项目"]').click();
      for (let i = 0; i < 400 && !document.getElementById('project-description'); i++) await new Promise((r) => setTimeout(r, 50));
      await new Promise((r) => setTimeout(r, 800));
      document.getElementById('project-description').focus();
      ${TYPING_PROBE};
      return result.added;`);
    if (added !== PROJECTS) throw new Error(`import answered ${JSON.stringify(added)}`);
    const id = windowOf(app.pid);
    execFileSync('xdotool', ['windowfocus', '--sync', id]);
    const latencies = [];
    for (let i = 0; i < TEXT.length; i++) {
      execFileSync('xdotool', ['type', '--delay', '0', TEXT[i]]);
      const seen = await page.run(`
        for (let k = 0; k < 400 && window.__typing.length < ${i + 1}; k++) await new Promise((r) => setTimeout(r, 5));
        return window.__typing.length;`);
      if (seen < i + 1) throw new Error(`key ${i} never reached the page`);
      await sleep(30);
    }
    latencies.push(...(await page.run('return window.__typing;')));
    const typed = await page.run(`return document.getElementById('project-description').value;`);
    if (!String(typed).endsWith(TEXT)) throw new Error(`typed text went missing: ${JSON.stringify(typed)}`);
    return latencies;
  } finally {
    await stop(driver);
    await stop(app);
  }
}

const root = mkdtempSync(join(tmpdir(), 'mirol-editor-typing-'));
mkdirSync(join(root, 'home'));
try {
  const all = [];
  for (let run = 0; run < RUNS; run++) all.push(...(await typeOnce(root, run)));
  const p95 = percentile(all, 95);
  console.log(`editor typing, desktop window, ${PROJECTS} projects on the board, ${all.length} key presses`);
  console.log(`  load average: ${loadavg().map((l) => l.toFixed(2)).join(' ')} (figures are only comparable on a quiet machine)`);
  console.log(`  input-to-paint p50 ${median(all).toFixed(1)} ms, p95 ${p95.toFixed(1)} ms, max ${Math.max(...all).toFixed(1)} ms`);
  console.log(`  goal p95 <= ${GOAL_P95_MS} ms: ${p95 <= GOAL_P95_MS ? 'met' : 'NOT met'}`);
} finally {
  rmSync(root, { recursive: true, force: true });
}
