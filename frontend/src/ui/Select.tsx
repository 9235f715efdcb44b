import { forwardRef, type SelectHTMLAttributes } from 'react';
import { cn } from './cn';

// The native select, drawn like the text fields beside it; its width is the caller's.
export const Select = forwardRef<HTMLSelectElement, SelectHTMLAttributes<HTMLSelectElement>>(
  function Select({ className, ...props }, ref) {
    return (
      <select
        ref={ref}
        className={cn(
          'h-9 cursor-pointer rounded-lg border border-line-input bg-card px-2.5 text-sm text-fg outline-none',
          'focus:border-ring focus:ring-2 focus:ring-ring/25 disabled:cursor-default disabled:opacity-60',
          className,
        )}
        {...props}
      />
    );
  },
);
