// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { catalog } from './catalog';
import { iconBackground } from './iconColors';
import { iconLabel, iconValue, titleSeed } from './naming';
import { resolveIconBackground, resolveIconEntry } from './resolve';

describe('icon naming', () => {
  it.each([
    ['AArrowDown', 'a-arrow-down', 'A Arrow Down'],
    ['AudioLines', 'audio-lines', 'Audio Lines'],
    ['SquareTerminal', 'square-terminal', 'Square Terminal'],
    ['ALargeSmall', 'a-large-small', 'A Large Small'],
    ['Grid3x3', 'grid3x3', 'Grid3x3'],
    ['ArrowDown01', 'arrow-down01', 'Arrow Down01'],
  ])('%s is %s / %s', (pascal, value, label) => {
    expect(iconValue(pascal)).toBe(value);
    expect(iconLabel(pascal)).toBe(label);
  });

  it('seeds by the first code unit of each character', () => {
    expect(titleSeed('')).toBe(0);
    expect(titleSeed('ab')).toBe(97 + 98);
    expect(titleSeed('项目')).toBe(0x9879 + 0x76ee);
    // An astral character counts its high surrogate only.
    expect(titleSeed('😀')).toBe(0xd83d);
  });
});

describe('icon catalogue', () => {
  it('has 1,745 entries in code-unit order of their PascalCase names', () => {
    expect(catalog.entries).toHaveLength(1745);
    expect(catalog.entries[0]).toMatchObject({ value: 'a-arrow-down', label: 'A Arrow Down' });
    expect(new Set(catalog.entries.map((e) => e.value)).size).toBe(1745);
  });

  it('resolves stored, legacy and missing icons', () => {
    const of = (icon: string | null, title = 'Mirol') => resolveIconEntry(catalog, { title, icon, iconColor: null })!.value;
    expect(of('terminal')).toBe('terminal');
    expect(of('audio')).toBe('audio-lines');
    // "Mirol" seeds 77 + 105 + 114 + 111 + 108 = 515, the catalogue's entry 515.
    const seeded = 'database';
    expect(of(null)).toBe(seeded);
    expect(of('')).toBe(seeded);
    expect(of('no-such-glyph')).toBe(seeded);
  });
});

describe('icon colours', () => {
  it.each([
    ['#ABCDEF', 0, '#ABCDEF'],
    ['amber', 0, '#ffb83d'],
    ['bg-indigo-500', 0, '#8257f4'],
    ['bg-cyan-500', 0, '#00B7F4'],
    ['bg-slate-900', 0, '#1288e8'],
    [null, 10, '#ff7a34'],
    ['purple', 15, '#1288e8'],
  ])('%s with seed %d gives %s', (color, seed, hex) => {
    expect(iconBackground(color, seed)).toBe(hex);
  });

  it('seeds the background from the title', () => {
    // 97 + 98 = 195, and 195 modulo 9 picks the seventh colour, blue.
    expect(resolveIconBackground({ title: 'ab', icon: null, iconColor: null })).toBe('#1288e8');
  });
});
