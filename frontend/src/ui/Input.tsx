import { forwardRef, type InputHTMLAttributes } from 'react';
import { cn } from './cn';

export const Input = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement>>(
  function Input({ className, ...props }, ref) {
    return (
      <input
        ref={ref}
        className={cn(
          'h-9 w-full rounded-lg border border-line-input bg-card px-3 text-sm text-fg outline-none',
          'placeholder:text-fg-muted/80 focus:border-ring focus:ring-2 focus:ring-ring/25',
          'aria-invalid:border-danger aria-invalid:focus:border-danger aria-invalid:focus:ring-danger/25',
          className,
        )}
        {...props}
      />
    );
  },
);
