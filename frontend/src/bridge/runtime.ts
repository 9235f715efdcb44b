// The desktop shell injects `window.mirol` before the page runs; its absence means the page
// is an ordinary browser tab (the web preview).

export type Unsubscribe = () => void;

export interface DesktopRuntime {
  call(method: string, ...args: unknown[]): Promise<unknown>;
  on(event: string, handler: (data: unknown) => void): Unsubscribe | Promise<Unsubscribe>;
}

declare global {
  interface Window {
    mirol?: DesktopRuntime;
  }
}

export function desktopRuntime(): DesktopRuntime | null {
  if (typeof window === 'undefined') return null;
  const runtime = window.mirol;
  return runtime && typeof runtime.call === 'function' ? runtime : null;
}

export function isDesktop(): boolean {
  return desktopRuntime() !== null;
}

export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && 'message' in error) {
    return String((error as { message: unknown }).message);
  }
  return String(error);
}
