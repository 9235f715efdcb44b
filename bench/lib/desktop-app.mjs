// The running desktop application as the desktop benchmarks see it: started with its own data
// folder, its MCP endpoint found and called, its process tree measured, and stopped.
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { freePort } from './webdriver.mjs';

export function startApp(appPath, dataDir, home, inspector) {
  return spawn(appPath, [], {
    env: {
      ...process.env,
      HOME: home,
      MIROL_P0_DATA_DIR: dataDir,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}`,
    },
    stdio: ['ignore', 'ignore', 'ignore'],
  });
}

export function stop(child) {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    const timer = setTimeout(() => child.kill('SIGKILL'), 10_000);
    child.once('exit', () => {
      clearTimeout(timer);
      done();
    });
    child.kill('SIGTERM');
  });
}

let rpcId = 1;
export async function mcpCall(url, name, args) {
  const response = await fetch(url, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      Accept: 'application/json, text/event-stream',
      'MCP-Protocol-Version': '2025-06-18',
    },
    body: JSON.stringify({ jsonrpc: '2.0', id: rpcId++, method: 'tools/call', params: { name, arguments: args } }),
  });
  const body = await response.json();
  if (body.error || body.result?.isError) throw new Error(`${name}: ${JSON.stringify(body)}`);
  return body;
}

// The MCP address once the application says it serves it.
export async function endpoint(app) {
  for (let i = 0; i < 240; i++) {
    if (app.exitCode !== null) throw new Error(`mirol exited with ${app.exitCode}`);
    for (const port of [52501, 52502]) {
      try {
        const r = await fetch(`http://127.0.0.1:${port}/health`, { signal: AbortSignal.timeout(1000) });
        const status = r.ok ? await r.json() : null;
        if (status?.available) return status.url;
      } catch {
        // not up yet
      }
    }
    await sleep(250);
  }
  throw new Error('the MCP endpoint did not come up');
}

// One project written by the application itself serves as the template of a catalogue.
export async function templateDocument(appPath, root) {
  const dataDir = join(root, 'template');
  mkdirSync(dataDir);
  const app = startApp(appPath, dataDir, join(root, 'home'), await freePort());
  try {
    const url = await endpoint(app);
    await mcpCall(url, 'create_project', { path: '/bench/template', title: 'template' });
  } finally {
    await stop(app);
  }
  return JSON.parse(readFileSync(join(dataDir, 'mirol.json'), 'utf8'));
}

// The application and every process below it (WebKit's web and network processes, terminals
// still starting).
export function processTree(root) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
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

// Total PSS in MiB of a process and all its descendants.
export function treePss(root) {
  let kib = 0;
  for (const pid of processTree(root)) {
    try {
      kib += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
    } catch {
      // gone
    }
  }
  return kib / 1024;
}
