import { defineConfig } from '@playwright/test';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(here, '../../frontend/dist');
const port = Number(process.env.MIROL_WEB_PORT ?? 4317);

export const chromiumArgs = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-quic',
  '--no-first-run',
  '--disable-component-update',
  '--disable-sync',
];

export default defineConfig({
  testDir: here,
  testMatch: '*.test.ts',
  outputDir: resolve(here, '../test-results/web'),
  fullyParallel: false,
  // Two browsers at once: a test spends most of its time waiting on its page, so even a
  // two-core machine runs two in about two thirds of the time of one after the other.
  workers: 2,
  retries: 1,
  timeout: 60_000,
  expect: { timeout: 10_000 },
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    viewport: { width: 1280, height: 800 },
    launchOptions: { executablePath: '/usr/bin/chromium', args: chromiumArgs },
    permissions: ['clipboard-read', 'clipboard-write'],
  },
  webServer: {
    command: `node ${JSON.stringify(resolve(here, 'serve.mjs'))} ${JSON.stringify(dist)} ${port}`,
    url: `http://127.0.0.1:${port}/index.html`,
    reuseExistingServer: false,
    timeout: 30_000,
  },
});
