import { describe, expect, it } from 'vitest';
import { makeTranslator } from '../../i18n';
import { normalizeAppearance } from './appearance';
import { applyTheme } from './apply';
import { companionColors, mixColor, themeAccent } from './colors';
import { fontLabel, fontOptions, familyStack, SHIPPED_FONT_STACK, SYSTEM_FONT_STACK } from './fonts';
import { hexToHsv, hsvToHex, parseHexColor } from './hsv';
import { windowBackground } from './windowBackground';

const zh = makeTranslator('zh-CN');
const en = makeTranslator('en-US');

describe('accent colours', () => {
  it('derives the companions of blue', () => {
    expect(companionColors('blue', 'light')).toEqual({ accent: '#1288e8', hover: '#0f72c3', divider: '#46a2ed' });
    expect(companionColors('blue', 'dark').hover).toBe('#2e96eb');
    expect(companionColors('blue', 'sepia').hover).toBe('#2e96eb');
  });

  it.each([
    ['indigo', '#8257f4'],
    ['emerald', '#05b647'],
    ['slate', '#1288e8'],
    ['mauve', '#ff5b57'],
    ['#ABCDEF', '#abcdef'],
    ['#abc', '#ff5b57'],
  ])('looks up %s as %s', (name, accent) => {
    expect(themeAccent(name)).toBe(accent);
  });

  it('treats a custom colour equal to blue exactly like blue', () => {
    expect(companionColors('#1288E8', 'light')).toEqual(companionColors('blue', 'light'));
  });

  it('rounds halves upward when mixing', () => {
    // 1 + (0 - 1) * 0.5 = 0.5 -> 1
    expect(mixColor('#010101', 0, 0.5)).toBe('#010101');
    expect(mixColor('#000000', 255, 1)).toBe('#ffffff');
  });
});

describe('appearance normalisation', () => {
  it('maps legacy and keyword values', () => {
    expect(normalizeAppearance({ themeColor: 'indigo', interfaceFont: 'geist', language: 'en' })).toEqual({
      themeColor: 'violet',
      interfaceFont: SHIPPED_FONT_STACK,
      colorMode: 'light',
      language: 'zh-CN',
    });
    expect(normalizeAppearance({ interfaceFont: 'system' }).interfaceFont).toBe(SYSTEM_FONT_STACK);
    expect(normalizeAppearance({ interfaceFont: '  "Inter", sans-serif ' }).interfaceFont).toBe('"Inter", sans-serif');
    expect(normalizeAppearance({ interfaceFont: '   ' }).interfaceFont).toBe(SHIPPED_FONT_STACK);
    expect(normalizeAppearance(null).themeColor).toBe('blue');
  });
});

describe('window background', () => {
  it.each([
    [{ windows: true, windows10: true }, 'light', [255, 255, 255, 255]],
    [{ windows: true, windows10: false }, 'light', [239, 244, 249, 255]],
    [{ windows: true, windows10: true }, 'dark', [30, 33, 36, 255]],
    [{ windows: false, windows10: false }, 'light', [247, 249, 252, 255]],
    [{ windows: false, windows10: false }, 'dark', [23, 23, 23, 255]],
    [{ windows: false, windows10: false }, 'sepia', [247, 249, 252, 255]],
  ])('%o in %s mode is %o', (platform, mode, rgba) => {
    expect(windowBackground(platform, mode)).toEqual(rgba);
  });

  it('publishes the theme on the document root', () => {
    const root = document.createElement('html');
    applyTheme({ themeColor: 'blue', colorMode: 'dark', language: 'en-US', interfaceFont: 'system' }, { windows: false, windows10: false }, root);
    expect(root.classList.contains('dark')).toBe(true);
    expect(root.lang).toBe('en-US');
    expect(root.style.getPropertyValue('--app-accent')).toBe('#1288e8');
    expect(root.style.getPropertyValue('--app-accent-hover')).toBe('#2e96eb');
    expect(root.style.getPropertyValue('--app-font-family')).toBe(SYSTEM_FONT_STACK);
    expect(root.style.getPropertyValue('--app-window-background')).toBe('23 23 23');
    applyTheme({ colorMode: 'light' }, { windows: false, windows10: false }, root);
    expect(root.classList.contains('dark')).toBe(false);
  });
});

describe('fonts', () => {
  it.each([
    [SHIPPED_FONT_STACK, 'Geist'],
    [SYSTEM_FONT_STACK, '系统字体'],
    [familyStack('Noto Sans'), 'Noto Sans'],
    ['Fira Code, monospace', 'Fira Code'],
    ['', '界面字体'],
    [', serif', '界面字体'],
  ])('labels %s as %s', (stack, label) => {
    expect(fontLabel(stack, zh)).toBe(label);
  });

  it('labels the system stack in the current language', () => {
    expect(fontLabel(SYSTEM_FONT_STACK, en)).toBe('System font');
  });

  it('offers built-ins, families with aliases, and an unknown current stack first', () => {
    const families = [{ family: 'Noto Sans', aliases: ['Noto', 'NS'] }, { family: 'Inter', aliases: [] }];
    const options = fontOptions(families, SHIPPED_FONT_STACK, zh);
    expect(options.map((o) => o.label)).toEqual(['Geist', '系统字体', 'Noto Sans (Noto, NS)', 'Inter']);
    expect(options[3].value).toBe(`"Inter", ${SYSTEM_FONT_STACK}`);
    const custom = fontOptions(families, '"Lost Font", serif', zh);
    expect(custom[0]).toEqual({ value: '"Lost Font", serif', label: 'Lost Font' });
    expect(fontOptions(families, familyStack('Inter'), zh)).toHaveLength(4);
  });
});

describe('colour conversions', () => {
  it.each(['#1288e8', '#ff5b57', '#000000', '#ffffff', '#78d400', '#8257f4', '#808080'])(
    'round-trips %s through HSV',
    (hex) => {
      expect(hsvToHex(hexToHsv(hex))).toBe(hex);
    },
  );

  it('breaks ties for the maximum toward the later channel', () => {
    // Red and blue tie: blue's formula gives 300.
    expect(hexToHsv('#ff00ff').h).toBe(300);
    expect(hexToHsv('#ffff00').h).toBe(60);
    expect(hexToHsv('#ff0000')).toEqual({ h: 0, s: 1, v: 1 });
  });

  it.each([
    ['#1288E8', '#1288e8'],
    [' 1288e8 ', '#1288e8'],
    ['#1288', null],
    ['#1288e8x', null],
    ['', null],
  ])('parses %s as %s', (text, hex) => {
    expect(parseHexColor(text)).toBe(hex);
  });
});
