import type { Page } from '@playwright/test';

export const STORAGE_KEY = 'mirol-go:p0-web-config';

export interface SeedProject {
  id: string;
  title: string;
  description?: string;
  path: string;
  categoryId?: string | null;
  icon?: string | null;
  iconColor?: string | null;
  presets?: { id: string; name: string; command: string }[];
  defaultPresetId?: string | null;
  url?: string;
}

export function sampleProjects(): SeedProject[] {
  return [
    {
      id: 'p1',
      title: 'ComfyUI',
      description: 'Node-based image generation workspace',
      path: '/Users/ann/code/comfyui',
      categoryId: 'category-1',
      icon: 'terminal',
      iconColor: 'violet',
      presets: [
        { id: 's1', name: 'Start', command: './start.sh' },
        { id: 's2', name: 'Dev', command: 'pnpm dev' },
      ],
      defaultPresetId: 's1',
      url: 'http://localhost:8188',
    },
    {
      id: 'p2',
      title: 'Docs site',
      description: '',
      path: '/home/ann/docs',
      categoryId: 'category-2',
      presets: [{ id: 's3', name: 'Serve', command: 'npm run serve' }],
      defaultPresetId: 's3',
    },
    {
      id: 'p3',
      title: 'Scratch',
      description: 'Throwaway experiments with FOO',
      path: '/tmp/scratch',
      categoryId: null,
      icon: 'audio',
      iconColor: '#ff00aa',
    },
  ];
}

export async function seed(page: Page, config: Record<string, unknown>) {
  await page.addInitScript(
    ([key, value]) => {
      if (!sessionStorage.getItem('seeded')) {
        localStorage.setItem(key, value);
        sessionStorage.setItem('seeded', '1');
      }
    },
    [STORAGE_KEY, JSON.stringify(config)] as const,
  );
}

export async function stored(page: Page): Promise<Record<string, any>> {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), STORAGE_KEY);
}
