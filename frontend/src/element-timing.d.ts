import 'react';

declare module 'react' {
  interface HTMLAttributes<T> {
    // Element timing: the browser reports when this element's content is first painted.
    elementtiming?: string;
  }
}
