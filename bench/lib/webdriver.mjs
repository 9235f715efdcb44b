// What the desktop benchmarks share: a free loopback port, and a WebKitWebDriver session that
// runs script in the page of an application started with WEBKIT_INSPECTOR_SERVER.
import { createServer } from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';

export function freePort() {
  return new Promise((done) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

export class Driver {
  constructor(port) {
    this.port = port;
  }
  async request(method, path, body) {
    const r = await fetch(`http://127.0.0.1:${this.port}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return (await r.json()).value;
  }
  async connect() {
    for (let i = 0; i < 240; i++) {
      try {
        const value = await this.request('POST', '/session', {
          capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': {} } },
        });
        if (value?.sessionId) {
          this.session = value.sessionId;
          return;
        }
      } catch {
        // driver not up yet
      }
      await sleep(250);
    }
    throw new Error('WebKitWebDriver did not connect');
  }
  // Runs an async function body in the page and returns its result; the body reads args as
  // \`args\`. A body whose text stays the same from call to call (values passed as args) is
  // compiled once by the page, which a long run needs so that the driver itself grows nothing.
  async run(body, args = []) {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      Promise.resolve((async () => {${body}})()).then(done, (e) => done('ERROR ' + (e && e.message)));`;
    return this.request('POST', `/session/${this.session}/execute/async`, { script, args });
  }
  // Runs a synchronous function body in the page: the cheapest round trip the driver offers,
  // which is what an outside observer polling the window pays per look.
  async runSync(body, args = []) {
    return this.request('POST', `/session/${this.session}/execute/sync`, { script: body, args });
  }
}
