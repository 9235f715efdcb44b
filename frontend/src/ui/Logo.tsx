// The application mark; the dark variant swaps the tile and stroke colours.
export function Logo({ dark, size = 32 }: { dark: boolean; size?: number }) {
  const tile = dark ? '#f1f1f1' : '#16181d';
  const mark = dark ? '#16181d' : '#ffffff';
  return (
    <svg width={size} height={size} viewBox="0 0 32 32" aria-hidden="true" data-variant={dark ? 'dark' : 'light'}>
      <rect width="32" height="32" rx="9" fill={tile} />
      <path
        d="M8.5 22.5V10.2c0-.6.7-.9 1.1-.5l6.4 6.6 6.4-6.6c.4-.4 1.1-.1 1.1.5v12.3"
        fill="none"
        stroke={mark}
        strokeWidth="2.6"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
      <circle cx="16" cy="23" r="1.9" fill="var(--app-accent)" />
    </svg>
  );
}
