// How quickly an agent's change reaches the window: an MCP create_project against the running
// desktop application, then the moment the board's project count in the real window shows the
// new total (seen by the page itself, on the same wall clock), at several catalogue sizes.
// Also the memory of the application with its WebKit processes (total PSS) 8 s after start.
// The window follows a change by asking for what changed since its revision; the same samples
// are then taken again with that operation refused inside the page, so that it reloads the
// whole document on every change as it did before, for comparison on the same machine.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
//     node bench/desktop/agent-latency.mjs <build>/src/app/mirol [samples] [sizes...]
//
// Needs WebKitWebDriver. Opens the fixed MCP ports 52501/52502, so run it alone (or in its own
// network namespace).
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir, loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Driver, freePort } from '../lib/webdriver.mjs';
import { endpoint, mcpCall, startApp, stop, templateDocument, treePss } from '../lib/desktop-app.mjs';
import { percentile } from '../lib/page-bench.mjs';

const appPath = resolve(process.argv[2] ?? 'build/src/app/mirol');
const SAMPLES = Number(process.argv[3] ?? 20);
const SIZES = process.argv.length > 4 ? process.argv.slice(4).map(Number) : [20, 2000, 10000];

function catalogue(template, size) {
  const [sample] = template.projects;
  const words = ['api', 'web', 'worker', 'docs', 'infra', 'mobile', 'data', 'tools'];
  const projects = Array.from({ length: size }, (_, i) => ({
    ...sample,
    id: `bench-${String(i).padStart(6, '0')}-0000-4000-8000-000000000000`,
    title: `${words[i % words.length]}-${i}`,
    description: `Service ${i} handling ${words[(i * 7) % words.length]} traffic`,
    path: `/home/dev/code/${words[i % words.length]}/${i}`,
    presets: sample.presets.map((p, k) => ({ ...p, id: `bench-preset-${i}-${k}` })),
    defaultPresetId: sample.presets.length > 0 ? `bench-preset-${i}-0` : sample.defaultPresetId,
  }));
  return { ...template, projects };
}

// Installed once per page: records, for every total the title shows, the wall-clock time at
// which the first frame after the text changed had been drawn.
const WATCH = `
  const title = document.querySelector('[data-testid="view-title"]');
  if (!title) return 'no title';
  window.__benchSeen = new Map();
  const note = () => {
    const match = /[（(](\\d+)[）)]/.exec(title.textContent || '');
    if (!match) return;
    const count = Number(match[1]);
    if (window.__benchSeen.has(count)) return;
    const changed = performance.timeOrigin + performance.now();
    window.__benchSeen.set(count, null);
    window.__benchChanged = changed;
    // The task after the next animation frame runs once that frame has been drawn.
    requestAnimationFrame(() =>
      setTimeout(() => window.__benchSeen.set(count, performance.timeOrigin + performance.now()), 0),
    );
  };
  new MutationObserver(note).observe(title, { childList: true, characterData: true, subtree: true });
  note();
  return 'ok';`;

const waitFor = (count, seconds) => `
  const deadline = performance.now() + ${seconds * 1000};
  while (performance.now() < deadline) {
    const at = window.__benchSeen && window.__benchSeen.get(${count});
    if (typeof at === 'number') {
      const last = (name) => {
        const list = performance.getEntriesByName(name);
        return list.length ? performance.timeOrigin + list[list.length - 1].startTime : null;
      };
      const stages = {
        event: last('mirol:load-start'),
        answered: last('mirol:load-answered'),
        applied: last('mirol:load-applied'),
        changed: window.__benchChanged,
        frame: at,
      };
      performance.clearMarks();
      return stages;
    }
    await new Promise((r) => setTimeout(r, 5));
  }
  return 'timeout';`;

// Lets the page's "what changed" operation fail before it leaves the page while
// window.__benchWhole is set: the window then falls back to reloading the whole document, the
// path it took for every change before.
const WHOLE_RELOADS = `
  // The bridge object is frozen; its channel to the application is not.
  const channel = window.webkit.messageHandlers.mirol;
  const post = channel.postMessage.bind(channel);
  window.__benchWhole = true;
  channel.postMessage = (message) =>
    window.__benchWhole && JSON.parse(message).method === 'changes_since'
      ? Promise.reject('bench: whole reloads')
      : post(message);
  try {
    await window.mirol.call('changes_since', 'none');
    return 'not replaced';
  } catch (error) {
    return String(error.message).includes('bench') ? 'ok' : 'not replaced: ' + error.message;
  } finally {
    window.__benchWhole = false;
  }`;

// Samples alternate between the two paths, so that both see the same load of a shared machine.
async function samplesInPage(page, url, first) {
  const paths = { follow: { latencies: [], stages: [] }, whole: { latencies: [], stages: [] } };
  for (let i = 0; i < 2 * SAMPLES; i++) {
    const path = i % 2 === 0 ? 'follow' : 'whole';
    await page.run(`window.__benchWhole = ${path === 'whole'}; return 1;`);
    const expected = first + i;
    const sent = performance.timeOrigin + performance.now();
    await mcpCall(url, 'create_project', { path: `/bench/new-${i}`, title: `new ${i}` });
    const seen = await page.run(waitFor(expected, 20));
    if (typeof seen !== 'object' || seen === null) {
      throw new Error(`count ${expected} never shown: ${JSON.stringify(seen)}`);
    }
    paths[path].latencies.push(seen.frame - sent);
    paths[path].stages.push({ ...seen, sent });
    await sleep(300);
  }
  await page.run('window.__benchWhole = false; return 1;');
  return paths;
}

// The same write seen from outside the page: the driver polls the title's text and the time is
// taken when the answer that shows the new count reaches this process, so it includes what any
// outside observer pays (the driver's round trip and the UI thread's queue), not just the frame.
const READ_TITLE = `const t = document.querySelector('[data-testid="view-title"]');
  return t ? t.textContent : '';`;

async function probeFromOutside(page, url, shown) {
  const latencies = [];
  for (let i = 0; i < SAMPLES; i++) {
    const expected = shown + i + 1;
    const pattern = new RegExp(`[（(]${expected}[）)]`);
    const sent = performance.now();
    await mcpCall(url, 'create_project', { path: `/bench/outside-${i}`, title: `outside ${i}` });
    for (;;) {
      if (pattern.test(await page.runSync(READ_TITLE))) break;
      if (performance.now() - sent > 20000) throw new Error(`count ${expected} never seen from outside`);
    }
    latencies.push(performance.now() - sent);
    await sleep(300);
  }
  return latencies;
}

async function measure(root, template, size) {
  const dataDir = join(root, `data-${size}`);
  mkdirSync(dataDir);
  writeFileSync(join(dataDir, 'mirol.json'), JSON.stringify(catalogue(template, size), null, 2));
  const inspector = await freePort();
  const startedAt = Date.now();
  const app = startApp(appPath, dataDir, join(root, 'home'), inspector);
  const driverPort = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${driverPort}`, `--target=127.0.0.1:${inspector}`], {
    stdio: 'ignore',
  });
  try {
    const url = await endpoint(app);
    const page = new Driver(driverPort);
    await page.connect();
    const ready = await page.run(`
      for (let i = 0; i < 1200; i++) {
        const t = document.querySelector('[data-testid="view-title"]');
        if (t && (t.textContent || '').includes('${size}')) return 'ok';
        await new Promise((r) => setTimeout(r, 50));
      }
      return 'timeout';`);
    if (ready !== 'ok') throw new Error(`board did not show ${size} projects: ${JSON.stringify(ready)}`);
    // Seen through the driver's polling, so a little late: the board's first paint with the count.
    const shownMs = Date.now() - startedAt;
    await sleep(Math.max(0, startedAt + 8000 - Date.now()));
    const memory = treePss(app.pid);
    const installed = await page.run(WATCH);
    if (installed !== 'ok') throw new Error(`watch: ${installed}`);
    const replaced = await page.run(WHOLE_RELOADS);
    if (replaced !== 'ok') throw new Error(`whole reloads: ${replaced}`);
    const { follow, whole } = await samplesInPage(page, url, size + 1);
    const { latencies, stages } = follow;
    const outside = await probeFromOutside(page, url, size + 2 * SAMPLES);
    return { latencies, stages, memory, outside, whole, shownMs };
  } finally {
    await stop(driver);
    await stop(app);
  }
}

const root = mkdtempSync(join(tmpdir(), 'mirol-agent-latency-'));
mkdirSync(join(root, 'home'));
try {
  const template = await templateDocument(appPath, root);
  console.log(`agent create_project -> board count shown in the window; ${SAMPLES} samples per size`);
  console.log(`load average at start: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  console.log(
    `${'projects'.padStart(8)} ${'p50 ms'.padStart(8)} ${'p95 ms'.padStart(8)} ${'max ms'.padStart(8)} ${'PSS MiB'.padStart(8)}  goal (in the page, to the drawn frame)`,
  );
  const goals = { 2000: 35, 10000: 50 };
  const latencyRow = (size, l, memory) => {
    const p95 = percentile(l, 95);
    const goal = goals[size] ? `p95 <= ${goals[size]}: ${p95 <= goals[size] ? 'met' : 'NOT met'}` : '';
    const cells = [percentile(l, 50), p95, Math.max(...l)].map((v) => v.toFixed(0).padStart(8));
    if (memory !== undefined) cells.push(memory.toFixed(1).padStart(8));
    return `${String(size).padStart(8)} ${cells.join(' ')}  ${goal}`;
  };
  const breakdown = [];
  const memories = new Map();
  const outsides = [];
  const wholes = [];
  for (const size of SIZES) {
    const { latencies: l, stages, memory, outside, whole, shownMs } = await measure(root, template, size);
    (await import('node:fs')).writeFileSync(`/tmp/prof/stages-${size}.json`, JSON.stringify(stages));
    console.log(`board shown with ${size} projects ${shownMs} ms after start`);
    outsides.push([size, outside]);
    wholes.push([size, whole]);
    memories.set(size, memory);
    console.log(latencyRow(size, l, memory));
    breakdown.push([size, stages]);
  }
  console.log('\nthe same, seen by a WebDriver probe polling the window from outside');
  console.log(`${'projects'.padStart(8)} ${'p50 ms'.padStart(8)} ${'p95 ms'.padStart(8)} ${'max ms'.padStart(8)}  goal`);
  for (const [size, l] of outsides) {
    console.log(latencyRow(size, l));
  }
  console.log('\nthe path before: the page reloads the whole document on every change (in the page)');
  console.log(`${'projects'.padStart(8)} ${'p50 ms'.padStart(8)} ${'p95 ms'.padStart(8)} ${'max ms'.padStart(8)}  goal`);
  for (const [size, { latencies: l }] of wholes) {
    console.log(latencyRow(size, l));
  }
  // Where the time goes, median per stage: the agent's write and the event's trip to the page;
  // the answer over the bridge (what changed, or the whole document on the path before);
  // normalising and storing the state; rendering until the count's text changed; then layout
  // and paint until the next frame.
  const stageTable = (title, rows, p) => {
    console.log(`\n${title}`);
    for (const [size, stages] of rows) {
      const cells = STAGES.map(([a, b]) => (span(stages, a, b, p) ?? NaN).toFixed(1).padStart(8));
      console.log(`${String(size).padStart(8)} ${cells.join(' ')}`);
    }
  };
  const span = (stages, from, to, p) =>
    percentile(
      stages.filter((s) => s[from] != null && s[to] != null).map((s) => s[to] - s[from]),
      p,
    );
  const STAGES = [
    ['sent', 'event'],
    ['event', 'answered'],
    ['answered', 'applied'],
    ['applied', 'changed'],
    ['changed', 'frame'],
  ];
  const header = 'write+event   answer    apply   render    frame';
  stageTable(`median ms per stage: ${header}`, breakdown, 50);
  stageTable(`p95 ms per stage:    ${header}`, breakdown, 95);
  stageTable(`the path before, median ms per stage: ${header}`, wholes.map(([size, w]) => [size, w.stages]), 50);
  if (memories.has(20)) {
    for (const [size, memory] of memories) {
      if (size === 20) continue;
      console.log(`memory ${size} / 20 projects: ${(memory / memories.get(20)).toFixed(2)}x (goal <= 1.5x)`);
    }
  }
  console.log(`load average at end: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
} finally {
  rmSync(root, { recursive: true, force: true });
}
