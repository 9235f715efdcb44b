import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';

// Relative asset paths: the desktop shell serves dist/ from its own scheme, and the web
// preview may be opened from any folder of a static server.
export default defineConfig({
  base: './',
  plugins: [react(), tailwindcss()],
  resolve: {
    // Vite's own choice for the page, spelled out so that the test build also takes the ES
    // modules of the libraries: their CommonJS forms would reach React through require(),
    // past the renderer alias.
    mainFields: ['browser', 'module', 'jsnext:main', 'jsnext'],
    alias: [
      // The page renders with Preact through its React compatibility layer: the same
      // components and libraries at about half the script and less memory. The tests resolve
      // the same names, so they exercise the renderer the page ships with.
      ...Object.entries({
        react: 'preact/compat',
        'react-dom': 'preact/compat',
        'react-dom/client': 'preact/compat/client',
        'react-dom/server': 'preact/compat/server',
        'react/jsx-runtime': 'preact/compat/jsx-runtime',
        'react/jsx-dev-runtime': 'preact/compat/jsx-dev-runtime',
      }).map(([name, replacement]) => ({ find: new RegExp(`^${name}$`), replacement })),
      // The background lock of Radix's modal layers, without the style sheet it adds per opening
      // (see the module).
      {
        find: /^react-remove-scroll$/,
        replacement: fileURLToPath(new URL('./src/ui/removeScroll.tsx', import.meta.url)),
      },
    ],
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    chunkSizeWarningLimit: 1200,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['./src/test-setup.ts'],
    // Vitest's own choice leaves one core idle, which on a two-core machine is half of it: the
    // test files mostly wait on the module loader, so one worker per core is faster.
    maxWorkers: Math.max(2, availableParallelism() - 1),
    // Libraries that import React are bundled into the test build, so the renderer alias
    // reaches them too and there is one Preact instance.
    server: {
      deps: {
        inline: [
          /preact/,
          /@testing-library\/react/,
          /radix-ui/,
          /@radix-ui/,
          /@dnd-kit/,
          /@floating-ui/,
          /@tanstack/,
          /lucide-react/,
          /react-remove-scroll/,
          /react-style-singleton/,
          /use-callback-ref/,
          /use-sidecar/,
        ],
      },
    },
    alias: [
      // Testing Library's act, which it takes from here (see the module).
      { find: /^react-dom\/test-utils$/, replacement: fileURLToPath(new URL('./src/test-act.ts', import.meta.url)) },
      // The tests that run in plain node resolve packages the server's way, without the ES
      // module field: name the icons' ES build, or they would draw through React.
      { find: /^lucide-react$/, replacement: 'lucide-react/dist/esm/lucide-react.mjs' },
    ],
  },
});
