import type { AppStore } from '../../state';

type Store = Pick<AppStore, 'config' | 'rebasing' | 'updateConfig'>;

// Switches between the light and the dark window. The change is built anew from the newest
// configuration on each try, so an agent's change made meanwhile is kept.
export async function toggleColorMode(store: Store, dark: boolean): Promise<void> {
  const next = dark ? 'light' : 'dark';
  try {
    await store.rebasing(() =>
      store.updateConfig(
        { ...store.config, appearance: { ...store.config.appearance, colorMode: next } },
        { silent: true, quietConflict: true },
      ),
    );
  } catch {
    // Reported by the store; the window keeps its colours.
  }
}
