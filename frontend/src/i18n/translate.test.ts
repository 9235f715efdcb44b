// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { enUS } from './en-US';
import { categoryDisplayName, colorDisplayName, makeTranslator, normalizeLanguage, terminalDisplayName, translate } from './translate';
import { zhCN, type MessageKey } from './zh-CN';

describe('message tables', () => {
  it('hold the same keys in the same order, none empty', () => {
    expect(Object.keys(enUS)).toEqual(Object.keys(zhCN));
    expect(Object.values(enUS).filter((v) => !v)).toEqual([]);
    expect(Object.values(zhCN).filter((v) => !v)).toEqual([]);
  });

  it('use the same placeholders in both languages', () => {
    const names = (s: string) => (s.match(/\{\w+\}/g) ?? []).sort().join();
    for (const key of Object.keys(zhCN) as (keyof typeof zhCN)[]) {
      expect([key, names(enUS[key])]).toEqual([key, names(zhCN[key])]);
    }
  });
});

describe('translate', () => {
  it.each([
    ['en-US', 'en-US'],
    ['en', 'zh-CN'],
    ['EN-US', 'zh-CN'],
    ['', 'zh-CN'],
    [undefined, 'zh-CN'],
  ])('normalises %s to %s', (input, expected) => {
    expect(normalizeLanguage(input)).toBe(expected);
  });

  it('falls back to Chinese, then to the key', () => {
    expect(translate('en-US', 'allProjects')).toBe('All Projects');
    expect(translate('en', 'allProjects')).toBe('全部项目');
    expect(translate('en-US', 'no-such-key' as MessageKey)).toBe('no-such-key');
  });

  it('fills every occurrence of a placeholder and leaves unknown ones', () => {
    expect(translate('zh-CN', 'importedProjects', { count: 3 })).toBe('已导入 3 个项目');
    expect(translate('zh-CN', '{a} and {a} but {b}' as MessageKey, { a: 'x' })).toBe('x and x but {b}');
    expect(translate('en-US', 'saveFailed', { error: 'disk full' })).toBe('Save failed: disk full');
  });

  it.each([
    ['importedProjects', { count: 1 }, 'Imported 1 project'],
    ['importedProjects', { count: 0 }, 'Imported 0 projects'],
    ['importedProjects', { count: 2 }, 'Imported 2 projects'],
    ['discoverRecentsRemote', { count: 1 }, 'Skipped 1 remote folder from editor recents'],
    ['discoverProgress', { seen: 1, found: 3 }, 'Looked at 1 folder, found 3 repositories'],
    ['discoverUnreadable', { count: 1 }, '1 folder could not be read'],
  ] as const)('says %s in the English singular or plural for %o', (key, params, text) => {
    expect(translate('en-US', key, params)).toBe(text);
  });

  it('leaves a plural form alone when its number is missing, and Chinese needs none', () => {
    expect(translate('en-US', '{n:a|b}' as MessageKey, { m: 1 })).toBe('{n:a|b}');
    expect(translate('zh-CN', 'importedProjects', { count: 1 })).toBe('已导入 1 个项目');
  });
});

describe('translated default names', () => {
  const en = makeTranslator('en-US');
  it.each([
    [{ id: 'category-1', name: '分类 1' }, 'Category 1'],
    [{ id: 'category-2', name: '分类 2' }, 'Category 2'],
    [{ id: 'category-1', name: '分类 1 ' }, '分类 1 '],
    [{ id: 'other', name: '分类 1' }, '分类 1'],
  ])('shows category %o as %s', (category, shown) => {
    expect(categoryDisplayName(category, en)).toBe(shown);
  });

  it.each([
    [{ id: 'system', name: 'x' }, 'System default terminal'],
    [{ id: 'other', name: '系统默认终端' }, 'System default terminal'],
    [{ id: 'legacy-terminal', name: '自定义终端' }, 'Custom terminal'],
    [{ id: 'legacy-terminal', name: 'Mine' }, 'Mine'],
  ])('shows terminal %o as %s', (terminal, shown) => {
    expect(terminalDisplayName(terminal, en)).toBe(shown);
  });

  it('names colours by value', () => {
    expect(colorDisplayName('amber', en)).toBe('Amber');
    expect(colorDisplayName('amber', makeTranslator('zh-CN'))).toBe('黄色');
  });
});
