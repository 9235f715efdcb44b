// @vitest-environment node
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { catalog } from './catalog';
import { iconBackground } from './iconColors';
import { iconLabel, iconValue, titleSeed } from './naming';
import { resolveIconBackground, resolveIconEntry, SINGLE_DOT_GLYPHS } from './resolve';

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

describe('every glyph of the catalogue', () => {
  // A glyph's drawing elements, and whether each is a lone dot (a zero-length stroke or a
  // point-sized circle).
  const shapesOf = (Icon: (typeof catalog.entries)[number]['Icon']) =>
    renderToStaticMarkup(createElement(Icon)).match(/<(path|circle|rect|line|polyline|polygon|ellipse)\b[^>]*>/g) ?? [];
  const isDot = (shape: string) =>
    /<path\b[^>]*d="M[\d.\s-]+h\.01"/.test(shape) || (/<circle\b/.test(shape) && Number(/\br="([\d.]+)"/.exec(shape)?.[1]) <= 1.5);

  it('draws something, and a seeded project never gets a lone dot', () => {
    const empty: string[] = [];
    const singleDots: string[] = [];
    for (const entry of catalog.entries) {
      const shapes = shapesOf(entry.Icon);
      if (shapes.length === 0) empty.push(entry.value);
      else if (shapes.length === 1 && isDot(shapes[0]!)) singleDots.push(entry.value);
    }
    expect(catalog.entries).toHaveLength(1745);
    expect(empty).toEqual([]);
    expect(singleDots).toEqual([...SINGLE_DOT_GLYPHS].sort());
    // The titles that showed an empty tile now get a real glyph.
    for (const title of ['Bulk project 001', 'Bulk project 010']) {
      const seeded = resolveIconEntry(catalog, { title, icon: null, iconColor: null })!;
      expect(SINGLE_DOT_GLYPHS.has(seeded.value)).toBe(false);
    }
    // Chosen on purpose, a dot stays a dot.
    expect(resolveIconEntry(catalog, { title: 'x', icon: 'dot', iconColor: null })!.value).toBe('dot');
  });
});
