// The MCP client against the desktop application itself: its endpoint on port 52501 (52502
// when that is taken), over the data directory named by MIROL_P0_DATA_DIR.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { connect, exerciseAllTools, health } from './agent_tools.mjs';

const buildDir = process.env.MIROL_BUILD_DIR ?? '';
const appPath = join(buildDir, 'src/app/mirol');

function skipReason() {
  if (!existsSync(appPath)) return `no ${appPath}`;
  if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) return 'no display (run under xvfb-run)';
  return false;
}

async function waitForEndpoint(app, seconds) {
  for (let i = 0; i < seconds * 4; i++) {
    if (app.exitCode !== null) throw new Error(`mirol exited with ${app.exitCode}`);
    for (const port of [52501, 52502]) {
      const status = await health(port);
      if (status?.available) return status.url;
    }
    await sleep(250);
  }
  throw new Error('the MCP endpoint did not come up');
}

test('the MCP SDK client lists and calls every tool against the desktop application', {
  skip: skipReason(),
  timeout: 120_000,
}, async () => {
  const root = mkdtempSync(join(tmpdir(), 'mirol-mcp-desktop-'));
  const dataDir = join(root, 'data');
  const home = join(root, 'home');
  mkdirSync(dataDir);
  mkdirSync(home);
  const app = spawn(appPath, [], {
    env: {
      ...process.env,
      HOME: home,
      MIROL_P0_DATA_DIR: dataDir,
      GSK_RENDERER: 'cairo',
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  let client;
  try {
    const url = await waitForEndpoint(app, 60);
    assert.equal(url, 'http://127.0.0.1:52501/mcp');
    client = await connect(url);
    const writes = await exerciseAllTools(client, dataDir, home);
    // The client keeps several connections and says its name on one of them only: every change
    // it made is still recorded under its name, none under the name of its process.
    const journal = JSON.parse(readFileSync(join(dataDir, 'activity.json'), 'utf8'));
    const { entries } = journal;
    assert.equal(entries.length, writes);
    assert.deepEqual([...new Set(entries.map((e) => e.client.name))], ['mirol-e2e']);
  } finally {
    await client?.close();
    if (app.exitCode === null) {
      const exited = new Promise((resolve) => app.once('exit', resolve));
      app.kill('SIGTERM');
      await Promise.race([exited, sleep(10_000)]);
      if (app.exitCode === null && app.signalCode === null) app.kill('SIGKILL');
    }
    rmSync(root, { recursive: true, force: true });
  }
});
