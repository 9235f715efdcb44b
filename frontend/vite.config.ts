import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';

// Relative asset paths: the desktop shell serves dist/ from its own scheme, and the web
// preview may be opened from any folder of a static server.
export default defineConfig({
  base: './',
  plugins: [react(), tailwindcss()],
  resolve: {
    // The background lock of Radix's modal layers, without the style sheet it adds per opening
    // (see the module).
    alias: [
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
  },
});
