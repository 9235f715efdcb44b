// Long use of the desktop application: 2,000 projects, and for the whole run a steady mix of
// agent reads and writes over MCP (each write makes the window reload from its change event),
// quick-open queries typed into the real window's palette, launches of a harmless command
// (the custom terminal is `true`, which starts and ends at once), and the MCP information
// dialog and the new-project editor opened and closed with Escape. Prints the memory (PSS),
// open descriptors and threads of every process at the end of the warm-up and at the end, the
// same totals once a minute, and the request latencies p50/p99 per minute, with the goals beside.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
//     nice node bench/desktop/soak.mjs <build>/src/app/mirol [minutes]
//
// minutes defaults to 30 (or MIROL_SOAK_MINUTES); 3 is enough to see that everything runs.
// Needs WebKitWebDriver. Opens the fixed MCP ports 52501/52502, so run it alone.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Driver, freePort } from '../lib/webdriver.mjs';
import { endpoint, mcpCall, processTree, startApp, stop, templateDocument } from '../lib/desktop-app.mjs';
import { percentile } from '../lib/page-bench.mjs';

const appPath = resolve(process.argv[2] ?? 'build/src/app/mirol');
const MINUTES = Number(process.argv[3] ?? process.env.MIROL_SOAK_MINUTES ?? 30);
const PROJECTS = 2000;
// Warm-up: caches, JIT and allocator pools fill during the first minutes; growth is measured
// from its end.
const WARMUP_MS = Math.min(5, Math.max(1, MINUTES / 6)) * 60_000;
// Requests per second of each kind.
const RATE = { read: 4, write: 1, quickOpen: 0.2, dialog: 0.2 };
const TARGETS = 10; // projects with a real folder, which quick-open launches

function processFigures(pid) {
  try {
    const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const pss = Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0) / 1024;
    // The process's own memory (heap, stacks, JIT): what a leak grows. The rest of PSS is its
    // share of mapped libraries, which changes with how many other processes on the machine map
    // them too (on a shared machine, everybody's WebKit).
    const anon = Number(/^Pss_Anon:\s+(\d+)/m.exec(rollup)?.[1] ?? 0) / 1024;
    const threads = Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
    const fds = readdirSync(`/proc/${pid}/fd`).length;
    return { pid, name, pss, anon, threads, fds };
  } catch {
    return null; // ended meanwhile
  }
}

// Short-lived children (a terminal that is just starting) come and go; only the processes that
// live for the whole run are compared.
function sample(root) {
  const processes = processTree(root)
    .map(processFigures)
    .filter((p) => p && p.name !== 'true' && p.name !== 'sh');
  const total = (key) => processes.reduce((sum, p) => sum + p[key], 0);
  return { processes, pss: total('pss'), anon: total('anon'), fds: total('fds'), threads: total('threads') };
}

function printSample(title, s) {
  console.log(`\n${title}`);
  console.log(`${'pid'.padStart(8)} ${'process'.padEnd(18)} ${'PSS MiB'.padStart(8)} ${'anon MiB'.padStart(9)} ${'fds'.padStart(5)} ${'threads'.padStart(7)}`);
  for (const p of s.processes) {
    console.log(`${String(p.pid).padStart(8)} ${p.name.padEnd(18)} ${p.pss.toFixed(1).padStart(8)} ${p.anon.toFixed(1).padStart(9)} ${String(p.fds).padStart(5)} ${String(p.threads).padStart(7)}`);
  }
  console.log(`${''.padStart(8)} ${'total'.padEnd(18)} ${s.pss.toFixed(1).padStart(8)} ${s.anon.toFixed(1).padStart(9)} ${String(s.fds).padStart(5)} ${String(s.threads).padStart(7)}`);
}

function catalogue(template, root) {
  const [sample] = template.projects;
  const words = ['api', 'web', 'worker', 'docs', 'infra', 'mobile', 'data', 'tools'];
  const projects = Array.from({ length: PROJECTS }, (_, i) => {
    const target = i < TARGETS;
    const path = target ? join(root, 'work', `target-${i}`) : `/home/dev/code/${words[i % words.length]}/${i}`;
    if (target) mkdirSync(path, { recursive: true });
    return {
      ...sample,
      id: `soak-${String(i).padStart(6, '0')}-0000-4000-8000-000000000000`,
      title: target ? `soaktarget ${i}` : `${words[i % words.length]}-${i}`,
      description: `Service ${i} handling ${words[(i * 7) % words.length]} traffic`,
      path,
      presets: [{ id: `soak-preset-${i}`, name: 'Start', command: 'true' }],
      defaultPresetId: `soak-preset-${i}`,
    };
  });
  return {
    ...template,
    projects,
    terminals: [{ id: 'soak-true', name: 'true', kind: 'custom', command: 'true' }],
    defaultTerminalId: 'soak-true',
  };
}

// Types a query into the palette the way a person does (Ctrl+K, then the text), waits until the
// wanted project is the selected option, and launches it with Enter. Resolves with the time
// from the first key to the option being shown, or a text saying what went wrong.
const QUICK_OPEN = `
  const [query, id] = args;
  const started = performance.now();
  const press = (target, key, extra = {}) =>
    target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...extra }));
  press(window, 'k', { ctrlKey: true });
  let field = null;
  for (let i = 0; i < 200 && !field; i++) {
    field = document.querySelector('[data-testid="quick-open"] [role="combobox"]');
    if (!field) await new Promise((r) => setTimeout(r, 10));
  }
  if (!field) return 'palette did not open';
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  setter.call(field, query);
  field.dispatchEvent(new Event('input', { bubbles: true }));
  for (let i = 0; i < 500; i++) {
    const selected = document.querySelector('[role=option][aria-selected=true]');
    if (selected && selected.dataset.projectId === id) {
      const shown = performance.now() - started;
      press(field, 'Enter');
      for (let j = 0; j < 200 && document.querySelector('[data-testid="quick-open"]'); j++) {
        await new Promise((r) => setTimeout(r, 10));
      }
      return shown;
    }
    await new Promise((r) => setTimeout(r, 10));
  }
  return 'option not shown';`;

// Opens a dialog with the toolbar button named in args[0] (either language), waits until it is
// shown, and closes it with Escape. Resolves with the time from the click to the dialog being
// shown, or a text saying what went wrong.
const DIALOG = `
  const names = args[0];
  const button = [...document.querySelectorAll('button')].find((b) =>
    names.includes(b.getAttribute('aria-label') ?? b.textContent.trim()));
  if (!button) return 'no button ' + names[0];
  const started = performance.now();
  button.click();
  let dialog = null;
  for (let i = 0; i < 300 && !dialog; i++) {
    dialog = document.querySelector('[role=dialog]');
    if (!dialog) await new Promise((r) => setTimeout(r, 10));
  }
  if (!dialog) return 'dialog did not open';
  const shown = performance.now() - started;
  document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  for (let i = 0; i < 200 && document.querySelector('[role=dialog]'); i++) {
    await new Promise((r) => setTimeout(r, 10));
  }
  return document.querySelector('[role=dialog]') ? 'dialog did not close' : shown;`;
const DIALOG_BUTTONS = [
  ['MCP 信息', 'MCP info'],
  ['新建项目', 'New project'],
];

// Waits until the window has applied a reload newer than the one at args[0].
const RELOADED = `
  for (let i = 0; i < 500; i++) {
    const list = performance.getEntriesByName('mirol:load-applied');
    if (list.length && list.at(-1).startTime !== args[0]) return true;
    await new Promise((r) => setTimeout(r, 5));
  }
  return false;`;

// Runs fn every 1000/perSecond ms until the end, recording how long each call took.
async function steady(perSecond, end, record, fn) {
  const interval = 1000 / perSecond;
  let next = Date.now();
  while (Date.now() < end) {
    const began = performance.now();
    try {
      await fn();
      record(performance.now() - began);
    } catch (error) {
      record(null, error);
    }
    next += interval;
    await sleep(Math.max(0, next - Date.now()));
  }
}

async function soak(root) {
  const template = await templateDocument(appPath, root);
  const dataDir = join(root, 'data');
  mkdirSync(dataDir);
  writeFileSync(join(dataDir, 'mirol.json'), JSON.stringify(catalogue(template, root), null, 2));
  const inspector = await freePort();
  const app = startApp(appPath, dataDir, join(root, 'home'), inspector);
  const driverPort = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${driverPort}`, `--target=127.0.0.1:${inspector}`], { stdio: 'ignore' });
  try {
    const url = await endpoint(app);
    const page = new Driver(driverPort);
    await page.connect();
    const ready = await page.run(`
      for (let i = 0; i < 1200; i++) {
        if (document.documentElement.dataset.boardReady === 'true') return 'ok';
        await new Promise((r) => setTimeout(r, 50));
      }
      return 'timeout';`);
    if (ready !== 'ok') throw new Error(`board not ready: ${JSON.stringify(ready)}`);

    const started = Date.now();
    const end = started + MINUTES * 60_000;
    const minutes = [];
    const errors = new Map();
    const bucket = () => {
      const m = Math.floor((Date.now() - started) / 60_000);
      while (minutes.length <= m) minutes.push({ read: [], write: [], reload: [], quickOpen: [], dialog: [] });
      return minutes[m];
    };
    const recorder = (kind) => (ms, error) => {
      if (error) {
        const text = `${kind}: ${String(error.message ?? error).slice(0, 160)}`;
        errors.set(text, (errors.get(text) ?? 0) + 1);
      } else bucket()[kind].push(ms);
    };
    let warm = null;
    const trend = [];
    const watch = (async () => {
      await sleep(WARMUP_MS);
      warm = sample(app.pid);
      printSample(`after the warm-up (${(WARMUP_MS / 60_000).toFixed(1)} min)`, warm);
      while (Date.now() < end) {
        // The page's own size: nodes in the document and entries on its timeline.
        const pageSize = await page.run(
          `return { nodes: document.getElementsByTagName('*').length, entries: performance.getEntries().length };`,
        );
        trend.push({ minute: (Date.now() - started) / 60_000, ...sample(app.pid), page: pageSize });
        await sleep(60_000);
      }
    })();

    let n = 0;
    const reads = steady(RATE.read, end, recorder('read'), () =>
      n++ % 2 === 0
        ? mcpCall(url, 'list_projects', {})
        : mcpCall(url, 'get_project', { projectId: `soak-${String(n % PROJECTS).padStart(6, '0')}-0000-4000-8000-000000000000` }),
    );
    // Writes alternate between editing a card and adding then removing one, so the catalogue
    // keeps its size; each one is also timed until the window has reloaded from its event.
    let w = 0;
    const reloadRecord = recorder('reload');
    const writeRecord = recorder('write');
    const writes = steady(RATE.write, end, () => {}, async () => {
      const before = await page.run(`return performance.getEntriesByName('mirol:load-applied').length ? performance.getEntriesByName('mirol:load-applied').at(-1).startTime : -1;`);
      const sent = performance.now();
      const step = w++ % 3;
      try {
        if (step === 0) {
          await mcpCall(url, 'update_project', { projectId: `soak-${String(100 + (w % 1000)).padStart(6, '0')}-0000-4000-8000-000000000000`, description: `edited ${w}` });
        } else if (step === 1) {
          await mcpCall(url, 'create_project', { path: `/soak/new/${w}`, title: `soak new ${w}` });
        } else {
          await mcpCall(url, 'delete_project', { projectName: `soak new ${w - 1}` });
        }
      } catch (error) {
        writeRecord(null, error);
        return;
      }
      writeRecord(performance.now() - sent);
      const reloaded = await page.run(RELOADED, [before]);
      if (reloaded === true) reloadRecord(performance.now() - sent);
      else reloadRecord(null, new Error('window did not reload'));
    });
    // The palette and the dialogs take turns: each is measured alone in the window.
    let turn = Promise.resolve();
    const alone = (fn) => (turn = turn.then(fn, fn));
    let q = 0;
    const quickOpens = steady(RATE.quickOpen, end, () => {}, async () => {
      const i = q++ % TARGETS;
      const id = `soak-${String(i).padStart(6, '0')}-0000-4000-8000-000000000000`;
      const shown = await alone(() => page.run(QUICK_OPEN, [`soaktarget ${i}`, id]));
      if (typeof shown === 'number') recorder('quickOpen')(shown);
      else recorder('quickOpen')(null, new Error(JSON.stringify(shown)));
    });
    let d = 0;
    const dialogs = steady(RATE.dialog, end, () => {}, async () => {
      const shown = await alone(() => page.run(DIALOG, [DIALOG_BUTTONS[d++ % DIALOG_BUTTONS.length]]));
      if (typeof shown === 'number') recorder('dialog')(shown);
      else recorder('dialog')(null, new Error(JSON.stringify(shown)));
    });
    await Promise.all([reads, writes, quickOpens, dialogs, watch]);
    const last = sample(app.pid);
    // Memory that a collector or an allocator gives back once the load stops is no leak.
    await sleep(60_000);
    const rested = sample(app.pid);
    return { warm, last, rested, minutes, trend, errors, alive: app.exitCode === null };
  } finally {
    await stop(driver);
    await stop(app);
  }
}

const root = mkdtempSync(join(tmpdir(), 'mirol-soak-'));
mkdirSync(join(root, 'home'));
try {
  console.log(`soak: ${PROJECTS} projects, ${MINUTES} min; per second ${RATE.read} MCP reads, ${RATE.write} MCP write (window reload), ${RATE.quickOpen} quick-open + launch of \`true\`, ${RATE.dialog} dialog opened and closed`);
  console.log(`load average at start: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  const { warm, last, rested, minutes, trend, errors, alive } = await soak(root);
  printSample('at the end', last);
  printSample('after a further minute without requests', rested);

  console.log('\nper minute: totals of the processes, and latency p50/p99 ms');
  console.log(`${'min'.padStart(4)} ${'PSS MiB'.padStart(8)} ${'anon'.padStart(6)} ${'fds'.padStart(5)} ${'thr'.padStart(4)} ${'nodes'.padStart(6)}   ${'read'.padStart(13)} ${'write'.padStart(13)} ${'reload'.padStart(13)} ${'quick-open'.padStart(13)} ${'dialog'.padStart(13)}`);
  const cell = (v) => (v.length ? `${percentile(v, 50).toFixed(1)}/${percentile(v, 99).toFixed(1)}` : '-').padStart(13);
  minutes.forEach((m, i) => {
    const t = trend.find((s) => Math.floor(s.minute) === i);
    const figures = t
      ? `${t.pss.toFixed(1).padStart(8)} ${t.anon.toFixed(1).padStart(6)} ${String(t.fds).padStart(5)} ${String(t.threads).padStart(4)} ${String(t.page?.nodes ?? '').padStart(6)}`
      : `${''.padStart(8)} ${''.padStart(6)} ${''.padStart(5)} ${''.padStart(4)} ${''.padStart(6)}`;
    console.log(`${String(i).padStart(4)} ${figures}   ${cell(m.read)} ${cell(m.write)} ${cell(m.reload)} ${cell(m.quickOpen)} ${cell(m.dialog)}`);
  });

  // Latency drift: the p99 of the last full minute against the first after the warm-up.
  const firstAfterWarm = Math.ceil(WARMUP_MS / 60_000);
  const lastFull = minutes.length >= 2 ? minutes.length - 2 : minutes.length - 1;
  console.log('\nresult                                     measured     goal');
  const pct = (a, b) => `${(((b - a) / a) * 100).toFixed(1).padStart(7)} %`;
  console.log(`memory growth after the warm-up (PSS)     ${pct(warm.pss, last.pss)}     < 5 %`);
  console.log(`  own memory only (anonymous PSS)         ${pct(warm.anon, last.anon)}     < 5 %`);
  console.log(`  PSS a minute after the load stopped     ${pct(warm.pss, rested.pss)}`);
  console.log(`  own memory a minute after               ${pct(warm.anon, rested.anon)}`);
  console.log(`open descriptors (warm -> end)            ${`${warm.fds} -> ${last.fds}`.padStart(9)}     flat`);
  console.log(`threads (warm -> end)                     ${`${warm.threads} -> ${last.threads}`.padStart(9)}     flat`);
  for (const kind of ['read', 'write', 'reload', 'quickOpen', 'dialog']) {
    const a = minutes[firstAfterWarm]?.[kind] ?? [];
    const b = minutes[lastFull]?.[kind] ?? [];
    console.log(`${`${kind} p99 ms (minute ${firstAfterWarm} -> ${lastFull})`.padEnd(42)} ${`${percentile(a, 99).toFixed(1)} -> ${percentile(b, 99).toFixed(1)}`.padStart(9)}     flat`);
  }
  const counts = Object.fromEntries(['read', 'write', 'reload', 'quickOpen', 'dialog'].map((k) => [k, minutes.reduce((s, m) => s + m[k].length, 0)]));
  console.log(`requests completed: ${JSON.stringify(counts)}; application still running: ${alive}`);
  if (errors.size) {
    console.log('errors:');
    for (const [text, count] of errors) console.log(`  ${count} x ${text}`);
  }
  console.log(`load average at end: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
} finally {
  rmSync(root, { recursive: true, force: true });
}
