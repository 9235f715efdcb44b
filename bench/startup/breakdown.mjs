// Where Mirol's start-up goes: one start of the desktop application, then the page's own
// timeline (navigation, every fetched asset, the first bridge call, the first answer, the
// board's commit, paints) on the process's clock, and the memory of each process 8 s after
// exec. Run under the same display as startup_bench:
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
//     node bench/startup/breakdown.mjs <build>/src/app/mirol [<build>/bench/startup/startup_floor]
//
// With the floor's path it also prints the floor's memory per process, and for both the
// largest file mappings of the web process (fonts, libraries).
// The page is read through WebKitWebDriver, which the application allows only with
// WEBKIT_INSPECTOR_SERVER set; the timeline is read after the memory, so the driver does not
// count in it. Opens the fixed MCP ports: run it alone or in its own network namespace.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir, loadavg } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Driver, freePort } from '../lib/webdriver.mjs';

const appPath = resolve(process.argv[2] ?? 'build/src/app/mirol');
const floorPath = process.argv[3] ? resolve(process.argv[3]) : null;

function processTree(root) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), Number(rest[1]));
    } catch {
      // gone
    }
  }
  const found = [root];
  for (let i = 0; i < found.length; i++) {
    for (const [pid, ppid] of parent) if (ppid === found[i]) found.push(pid);
  }
  return found;
}

function memoryOf(pid, index, all) {
  const root = all?.[0];
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0) / 1024;
    const exe = basename(readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0]);
    const mappings = exe === 'WebKitWebProcess' || pid === root ? fileMappings(pid, 12) : [];
    return {
      pid,
      exe,
      mappings,
      pss: field('Pss'),
      anon: field('Pss_Anon'),
      file: field('Pss_File'),
      shmem: field('Pss_Shmem'),
      privateDirty: field('Private_Dirty'),
    };
  } catch {
    return null;
  }
}

// The largest file-backed mappings of a process by PSS, summed per file.
function fileMappings(pid, count) {
  const sums = new Map();
  let current = null;
  try {
    for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
      const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s+(.*)$/.exec(line);
      if (head) {
        current = head[1] || '[anon]';
        continue;
      }
      const pss = /^Pss:\s+(\d+)/.exec(line);
      if (pss && current) sums.set(current, (sums.get(current) ?? 0) + Number(pss[1]) / 1024);
    }
  } catch {
    return [];
  }
  return [...sums].sort((a, b) => b[1] - a[1]).slice(0, count);
}

function printMemory(title, memory) {
  console.log(`\n${title.padEnd(30)}     PSS    anon    file   shmem  pr.dirty`);
  let total = 0;
  for (const m of memory) {
    total += m.pss;
    console.log(
      `${`${m.exe} (${m.pid})`.padEnd(30)} ${m.pss.toFixed(1).padStart(7)} ${m.anon.toFixed(1).padStart(7)} ${m.file.toFixed(1).padStart(7)} ${m.shmem.toFixed(1).padStart(7)} ${m.privateDirty.toFixed(1).padStart(9)}`,
    );
  }
  console.log(`${'total'.padEnd(30)} ${total.toFixed(1).padStart(7)}`);
  for (const m of memory.filter((m) => m.mappings.length > 0)) {
    console.log(`  largest mappings of ${m.exe} (MiB PSS):`);
    for (const [name, pss] of m.mappings) console.log(`  ${pss.toFixed(1).padStart(7)}  ${name}`);
  }
}

async function floorMemory(root) {
  // The settings Mirol chooses for itself without a GPU.
  const env = {
    ...process.env,
    HOME: join(root, 'home'),
    GSK_RENDERER: 'cairo',
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    GDK_DEBUG: 'gl-disable',
  };
  const floor = spawn(floorPath, [], { env, stdio: 'ignore' });
  await sleep(8000);
  const memory = processTree(floor.pid).map(memoryOf).filter(Boolean);
  floor.kill('SIGTERM');
  await sleep(1000);
  return memory;
}

const TIMELINE = `
  const at = (t) => performance.timeOrigin + t;
  const rows = [];
  const nav = performance.getEntriesByType('navigation')[0];
  if (nav) {
    for (const key of ['fetchStart', 'responseEnd', 'domInteractive', 'domContentLoadedEventEnd', 'loadEventEnd']) {
      rows.push(['navigation ' + key, at(nav[key])]);
    }
  }
  for (const r of performance.getEntriesByType('resource')) {
    const name = r.name.replace(/^.*\\//, '');
    rows.push(['fetch ' + name + ' start', at(r.startTime)]);
    rows.push(['fetch ' + name + ' end', at(r.responseEnd)]);
  }
  for (const p of performance.getEntriesByType('paint')) rows.push([p.name, at(p.startTime)]);
  for (const m of performance.getEntriesByType('mark')) rows.push([m.name, at(m.startTime)]);
  rows.push(['timeOrigin', performance.timeOrigin]);
  return rows;`;

const root = mkdtempSync(join(tmpdir(), 'mirol-startup-breakdown-'));
const dataDir = join(root, 'data');
mkdirSync(dataDir);
mkdirSync(join(root, 'home'));
const inspector = await freePort();
const started = performance.timeOrigin + performance.now();
const app = spawn(appPath, [], {
  env: {
    ...process.env,
    HOME: join(root, 'home'),
    MIROL_P0_DATA_DIR: dataDir,
    WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}`,
    G_MESSAGES_DEBUG: 'mirol',
  },
  stdio: ['ignore', 'pipe', 'pipe'],
});
let firstCall = null;
const watch = (chunk) => {
  if (firstCall === null && chunk.toString().includes('first bridge call')) {
    firstCall = performance.timeOrigin + performance.now();
  }
};
app.stdout.on('data', watch);
app.stderr.on('data', watch);
let driver;
try {
  await sleep(8000);
  const memory = processTree(app.pid).map(memoryOf).filter(Boolean);
  const driverPort = await freePort();
  driver = spawn('WebKitWebDriver', [`--port=${driverPort}`, `--target=127.0.0.1:${inspector}`], { stdio: 'ignore' });
  const page = new Driver(driverPort);
  await page.connect();
  const rows = await page.run(TIMELINE);
  console.log(`load average: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  console.log('ms after exec');
  if (firstCall !== null) rows.push(['first bridge call seen on stderr', firstCall]);
  rows.sort((a, b) => a[1] - b[1]);
  for (const [name, time] of rows) console.log(`${(time - started).toFixed(0).padStart(7)}  ${name}`);
  printMemory('mirol, 8 s after exec (MiB)', memory);
  if (floorPath) printMemory('floor, 8 s after exec (MiB)', await floorMemory(root));
} finally {
  driver?.kill('SIGTERM');
  app.kill('SIGTERM');
  await sleep(1000);
  rmSync(root, { recursive: true, force: true });
}
