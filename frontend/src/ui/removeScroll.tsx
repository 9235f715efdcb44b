import { forwardRef } from 'react';
import Base from 'react-remove-scroll/dist/es2015/Combination';
import type { IRemoveScrollProps } from 'react-remove-scroll/dist/es2015/types';

// Radix's modal layers (dialogs, confirmations, the palette, menus) lock the background through
// react-remove-scroll; the build hands them this module in its place (see vite.config.ts).
//
// The library hides the page's scroll bar by adding a <style> element to the document for as long
// as a layer is open. Every change to the document's set of style sheets makes WebKit rebuild the
// style resolver of the whole page, and WebKitGTK's web process keeps about 1 MiB of that rebuild
// for good: the desktop window grew by that much with every dialog opened and closed. This page
// never scrolls as a whole (html, body and #root are overflow: hidden), so there is no scroll bar
// to hide; the part that matters, stopping wheel and touch scrolling outside the open layer, is
// the library's own and stays.
export const RemoveScroll = Object.assign(
  forwardRef<HTMLElement, IRemoveScrollProps>(function RemoveScroll(props, ref) {
    return <Base {...props} ref={ref} removeScrollBar={false} />;
  }),
  { classNames: Base.classNames },
);
