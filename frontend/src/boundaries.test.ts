// @vitest-environment node
/// <reference types="node" />
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, posix, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// Features stay independent so that one can change without reading the others: what two of
// them need lives in a shared folder, and shared folders never reach back into a feature.
const SHARED = new Set(['ui', 'state', 'bridge', 'i18n']);

const root = dirname(fileURLToPath(import.meta.url));

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) ? [path] : [];
  });
}

const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(?\s*)['"]([^'"]+)['"]/g;

function importedPaths(text: string): string[] {
  return [...text.matchAll(SPECIFIER)].map((m) => m[1]).filter((s) => s.startsWith('.'));
}

// The top folder of a path relative to src/, or null for files directly in src/.
function topFolder(file: string): string | null {
  const parts = file.split('/');
  return parts.length > 1 ? parts[0] : null;
}

// An import of '../settings' names the folder itself, through its index.
function importedFolder(path: string, folders: ReadonlySet<string>): string | null {
  return folders.has(path) ? path : topFolder(path);
}

// Files are keyed by their path relative to src/, with forward slashes.
function boundaryBreaks(files: ReadonlyMap<string, string>): string[] {
  const folders = new Set([...files.keys()].map(topFolder).filter((f) => f !== null));
  const breaks: string[] = [];
  for (const [file, text] of files) {
    const from = topFolder(file);
    if (from === null) continue;
    for (const specifier of importedPaths(text)) {
      const target = importedFolder(posix.normalize(posix.join(posix.dirname(file), specifier)), folders);
      if (target === null || target === from || SHARED.has(target)) continue;
      breaks.push(`${file} imports ${specifier}`);
    }
  }
  return breaks;
}

function readTree(): Map<string, string> {
  const files = new Map<string, string>();
  for (const path of sourceFiles(root)) {
    files.set(relative(root, path).split(sep).join('/'), readFileSync(path, 'utf8'));
  }
  return files;
}

describe('feature boundaries', () => {
  it('finds imports from another feature, in any import form, and from shared code into a feature', () => {
    const files = new Map([
      ['board/Board.tsx', "import { x } from '../ui';\nimport { y } from './logic';\nimport { z } from 'react';"],
      ['quickopen/QuickOpen.tsx', "import { useProjectActions } from '../board/useProjectActions';"],
      ['editor/lazy.ts', "const m = import('../settings');\nexport { a } from \"../update/logic\";"],
      ['state/store.ts', "import '../activity/side-effect';"],
      ['ui/Button.tsx', "import { cn } from './cn';\nimport { t } from '../i18n';"],
      ['settings/index.ts', ''],
      ['App.tsx', "import { Board } from './board';"],
    ]);
    expect(boundaryBreaks(files)).toEqual([
      'quickopen/QuickOpen.tsx imports ../board/useProjectActions',
      'editor/lazy.ts imports ../settings',
      'editor/lazy.ts imports ../update/logic',
      'state/store.ts imports ../activity/side-effect',
    ]);
  });

  it('holds for every source file', () => {
    const files = readTree();
    // A scan that found nothing would pass for the wrong reason.
    expect(files.has('quickopen/QuickOpen.tsx')).toBe(true);
    expect(boundaryBreaks(files)).toEqual([]);
  });
});
