// The MCP client against the MCP endpoint over a real configuration store (the test server
// program built with the C++ tests).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connect, exerciseAllTools, freePort, readConfig } from './agent_tools.mjs';

const buildDir = process.env.MIROL_BUILD_DIR ?? '';
const serverPath = join(buildDir, 'tests/mcp/mirol_mcp_test_server');

function startServer(dataDir, home, ports) {
  const child = spawn(serverPath, [dataDir, ...ports.map(String)], {
    env: { ...process.env, HOME: home },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = [];
  const listening = new Promise((resolve, reject) => {
    let buffered = '';
    child.stdout.on('data', (chunk) => {
      buffered += chunk;
      let end;
      while ((end = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, end);
        buffered = buffered.slice(end + 1);
        lines.push(line);
        if (line.startsWith('listening ')) resolve(Number(line.slice(10)));
      }
    });
    child.once('exit', (code) => reject(new Error(`test server exited with ${code}`)));
  });
  const stop = () => new Promise((resolve) => {
    if (child.exitCode !== null) return resolve(child.exitCode);
    child.once('exit', resolve);
    child.stdin.end();
  });
  return { listening, lines, stop };
}

test('the MCP SDK client lists and calls every tool against the test server', {
  skip: existsSync(serverPath) ? false : `no ${serverPath}`,
}, async () => {
  const root = mkdtempSync(join(tmpdir(), 'mirol-mcp-e2e-'));
  const dataDir = join(root, 'data');
  const home = join(root, 'home');
  mkdirSync(home);
  // Hold the first port so that the server must take the second.
  const blocker = createServer();
  await new Promise((resolve) => blocker.listen(0, '127.0.0.1', resolve));
  const taken = blocker.address().port;
  const server = startServer(dataDir, home, [taken, await freePort()]);
  let client;
  try {
    const port = await server.listening;
    assert.notEqual(port, taken);
    const refused = await fetch(`http://127.0.0.1:${port}/health`, { headers: { Origin: 'http://evil.example' } });
    assert.equal(refused.status, 403);
    assert.equal(await refused.text(), 'forbidden origin\n');
    const health = await (await fetch(`http://127.0.0.1:${port}/health`)).json();
    assert.equal(health.url, `http://127.0.0.1:${port}/mcp`);

    client = await connect(`http://127.0.0.1:${port}/mcp`);
    const writes = await exerciseAllTools(client, dataDir, home);
    assert.equal(server.lines.filter((l) => l === 'changed').length, writes);
    assert.ok(Array.isArray(readConfig(dataDir).projects));
  } finally {
    await client?.close();
    assert.equal(await server.stop(), 0);
    blocker.close();
    rmSync(root, { recursive: true, force: true });
  }
});
