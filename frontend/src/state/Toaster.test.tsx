import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Toaster } from './Toaster';
import { currentMessages, dismissMessage, notify } from './toast';

function shown() {
  return Array.from(document.querySelectorAll('[data-toast]'), (el) => el.textContent);
}

describe('Toaster', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    render(<Toaster dark={false} label="Notifications" />);
  });
  afterEach(() => {
    act(() => currentMessages().forEach((m) => dismissMessage(m.id)));
    vi.useRealTimers();
  });

  it('shows the three newest messages, errors as alerts, in a labelled region', () => {
    act(() => {
      notify.info('one');
      notify.success('two');
      notify.error('three');
      notify.info('four');
    });
    expect(shown()).toEqual(['two', 'three', 'four']);
    expect(screen.getByRole('alert').textContent).toBe('three');
    expect(screen.getByRole('region', { name: 'Notifications' })).toBeTruthy();
  });

  it('lets a message go after four seconds, one with an undo after eight', () => {
    act(() => {
      notify.info('plain');
      notify.success('deleted', { label: 'Undo', run: () => {} });
    });
    act(() => vi.advanceTimersByTime(4100));
    expect(shown()).toEqual(['deletedUndo']);
    act(() => vi.advanceTimersByTime(4000));
    expect(shown()).toEqual([]);
  });

  it('keeps a message while the pointer rests on it and gives it its time again after', () => {
    act(() => notify.info('read me'));
    const message = screen.getByRole('status');
    act(() => vi.advanceTimersByTime(3000));
    fireEvent.pointerEnter(message);
    act(() => vi.advanceTimersByTime(10000));
    expect(shown()).toEqual(['read me']);
    fireEvent.pointerLeave(message);
    act(() => vi.advanceTimersByTime(3900));
    expect(shown()).toEqual(['read me']);
    act(() => vi.advanceTimersByTime(200));
    expect(shown()).toEqual([]);
  });

  it('runs the action once and closes the message', () => {
    const run = vi.fn();
    act(() => notify.success('Deleted A', { label: 'Undo', run }));
    fireEvent.click(within(screen.getByRole('status')).getByRole('button', { name: 'Undo' }));
    expect(run).toHaveBeenCalledTimes(1);
    expect(shown()).toEqual([]);
  });
});
