import { Pipette } from 'lucide-react';
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { FALLBACK_PICKER_COLOR, hexToHsv, hsvToHex, parseHexColor, type Hsv } from './theme/hsv';
import { cn } from './cn';

interface EyeDropperLike {
  open(): Promise<{ sRGBHex: string }>;
}

function eyeDropper(): (new () => EyeDropperLike) | undefined {
  return (window as Window & { EyeDropper?: new () => EyeDropperLike }).EyeDropper;
}

const clamp01 = (x: number) => Math.min(1, Math.max(0, x));

export function ColorPicker({
  value,
  onChange,
  hexLabel,
  pickLabel,
}: {
  value: string | null | undefined;
  onChange: (hex: string) => void;
  hexLabel: string;
  pickLabel: string;
}) {
  const start = parseHexColor(value) ?? FALLBACK_PICKER_COLOR;
  const [hsv, setHsv] = useState<Hsv>(() => hexToHsv(start));
  const [text, setText] = useState(start.toUpperCase());
  const [invalid, setInvalid] = useState(false);
  const area = useRef<HTMLDivElement>(null);
  const current = hsvToHex(hsv);

  // A colour set from outside wins over the picker's own state when it actually differs.
  useEffect(() => {
    const incoming = parseHexColor(value);
    if (incoming && incoming !== hsvToHex(hsv)) {
      setHsv(hexToHsv(incoming));
      setText(incoming.toUpperCase());
      setInvalid(false);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);

  const commit = (next: Hsv) => {
    setHsv(next);
    const hex = hsvToHex(next);
    setText(hex.toUpperCase());
    setInvalid(false);
    onChange(hex);
  };

  const pickAt = (event: ReactPointerEvent<HTMLDivElement>) => {
    const rect = area.current!.getBoundingClientRect();
    const s = clamp01((event.clientX - rect.left) / rect.width);
    const v = 1 - clamp01((event.clientY - rect.top) / rect.height);
    commit({ ...hsv, s, v });
  };

  const takeText = (raw: string) => {
    const withHash = raw.startsWith('#') ? raw : `#${raw}`;
    setText(withHash.toUpperCase());
    if (/^#[0-9a-fA-F]{6}$/.test(withHash)) {
      const hex = withHash.toLowerCase();
      setHsv(hexToHsv(hex));
      setInvalid(false);
      onChange(hex);
    } else {
      setInvalid(true);
    }
  };

  const Dropper = eyeDropper();

  return (
    <div className="w-64 space-y-3" data-testid="color-picker">
      <div
        ref={area}
        className="relative h-36 w-full cursor-crosshair touch-none rounded-lg"
        style={{ backgroundColor: hsvToHex({ h: hsv.h, s: 1, v: 1 }) }}
        onPointerDown={(event) => {
          event.currentTarget.setPointerCapture(event.pointerId);
          pickAt(event);
        }}
        onPointerMove={(event) => {
          if (event.buttons & 1) pickAt(event);
        }}
      >
        <div className="absolute inset-0 rounded-lg bg-gradient-to-r from-white to-transparent" />
        <div className="absolute inset-0 rounded-lg bg-gradient-to-t from-black to-transparent" />
        <div
          className="pointer-events-none absolute h-3 w-3 -translate-x-1/2 -translate-y-1/2 rounded-full border-2 border-white shadow"
          style={{ left: `${hsv.s * 100}%`, top: `${(1 - hsv.v) * 100}%` }}
        />
      </div>
      <div className="flex items-center gap-3">
        <div className="h-7 w-7 shrink-0 rounded-md border border-line" style={{ background: current }} />
        <input
          type="range"
          aria-label="Hue"
          min={0}
          max={360}
          step={1}
          value={Math.round(hsv.h)}
          onChange={(event) => commit({ ...hsv, h: Number(event.target.value) })}
          className="hue-track h-3 w-full cursor-pointer appearance-none rounded-full"
        />
      </div>
      <div className="flex items-center gap-2">
        <input
          aria-label={hexLabel}
          value={text}
          aria-invalid={invalid}
          onChange={(event) => takeText(event.target.value)}
          onBlur={() => {
            setText(current.toUpperCase());
            setInvalid(false);
          }}
          className={cn(
            'h-8 w-full rounded-lg border bg-card px-2 font-mono text-sm uppercase outline-none',
            invalid ? 'border-red-500' : 'border-line-input focus:border-ring',
          )}
        />
        <button
          type="button"
          aria-label={pickLabel}
          title={pickLabel}
          disabled={!Dropper}
          onClick={async () => {
            if (!Dropper) return;
            try {
              const result = await new Dropper().open();
              takeText(result.sRGBHex);
            } catch {
              // The user dismissed the picker.
            }
          }}
          className="flex h-8 w-8 shrink-0 cursor-pointer items-center justify-center rounded-lg border border-line-input text-fg-muted hover:bg-muted disabled:cursor-default disabled:opacity-40"
        >
          <Pipette size={15} />
        </button>
      </div>
    </div>
  );
}
