import { createContext, useContext, useEffect, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import { makeTranslator, normalizeLanguage, type Language, type Translate } from '../i18n';
import type { AppStore, AppStateView } from './appStore';

interface AppContextValue extends AppStateView {
  store: AppStore;
  language: Language;
  t: Translate;
}

const AppContext = createContext<AppContextValue | null>(null);

export function AppStateProvider({ store, children }: { store: AppStore; children: ReactNode }) {
  const state = useSyncExternalStore(store.subscribe, store.getState);

  useEffect(() => {
    store.start();
    return store.stop;
  }, [store]);

  const value = useMemo<AppContextValue>(() => {
    const language = normalizeLanguage(state.config.appearance.language);
    return { ...state, store, language, t: makeTranslator(language) };
  }, [state, store]);

  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}

export function useAppState(): AppContextValue {
  const value = useContext(AppContext);
  if (!value) throw new Error('useAppState outside AppStateProvider');
  return value;
}
