import { useEffect, useLayoutEffect, useState } from 'react';
import { Toaster } from 'sonner';
import { detectWindows10, isDesktop, isMacPlatform, isWindowsPlatform } from './bridge';
import { Board } from './board';
import { AppStateProvider, createAppStore, toastNotifier, useAppState } from './state';
import { applyTheme } from './theme';

const windows = isWindowsPlatform();
const macDesktop = isMacPlatform() && isDesktop();
const store = createAppStore(toastNotifier);

function ThemeSync() {
  const { config } = useAppState();
  const { themeColor, interfaceFont, colorMode, language } = config.appearance;
  // Assume Windows 11 until the web view says otherwise.
  const [windows10, setWindows10] = useState(false);
  useEffect(() => {
    if (windows) void detectWindows10().then(setWindows10);
  }, []);
  useLayoutEffect(() => {
    applyTheme({ themeColor, interfaceFont, colorMode, language }, { windows, windows10 });
  }, [themeColor, interfaceFont, colorMode, language, windows10]);
  return null;
}

export function App() {
  return (
    <AppStateProvider store={store}>
      <ThemeSync />
      <Board
        windows={windows}
        macDesktop={macDesktop}
        onEditProject={() => {
          // The project editor arrives with its own screen.
        }}
        onOpenSettings={() => {
          // The settings dialog arrives with its own screen.
        }}
      />
      <Toaster position="bottom-center" visibleToasts={3} duration={4000} theme="system" richColors />
    </AppStateProvider>
  );
}
