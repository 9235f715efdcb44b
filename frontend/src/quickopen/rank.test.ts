import { describe, expect, it } from 'vitest';
import type { Project } from '../bridge';
import { fuzzyScore, rankEntries, type Entry } from './rank';
import { shortPath } from './shortPath';

function entry(id: string, title: string, path: string, category = 'Uncategorized'): Entry {
  return { project: { id, title, path } as Project, category };
}

const board: Entry[] = [
  entry('shop', 'Shop front', '/home/ann/work/shop-front', 'Clients'),
  entry('api', 'Billing API', '/home/ann/work/billing-api', 'Clients'),
  entry('mapper', 'Mapper', '/home/ann/tools/mapper', 'Tools'),
  entry('mono', 'Monorepo platform', '/srv/code/monorepo', 'Work'),
  entry('dots', 'dotfiles', '/home/ann/.dotfiles', 'Personal'),
  entry('myapp', 'myApp', '/home/ann/play/my-app', 'Personal'),
  entry('blog', 'Blog', '/home/ann/sites/blog', 'Writing'),
];

const ids = (entries: Entry[]) => entries.map((e) => e.project.id);

describe('rankEntries', () => {
  it.each([
    ['letters in order at word starts', 'bapi', 'api'],
    ['a title prefix', 'map', 'mapper'],
    ['a consecutive run in the title', 'blog', 'blog'],
    ['a camel-case word start', 'app', 'myapp'],
    ['a category name', 'writ', 'blog'],
    ['a path segment', 'srv', 'mono'],
    ['a hidden folder in the path', 'dotf', 'dots'],
    ['upper case and spaces in the query', '  SHOP   Front ', 'shop'],
  ])('%s: %j puts %s first', (_, query, first) => {
    expect(ids(rankEntries(board, query, []))[0]).toBe(first);
  });

  it('keeps only projects holding every letter in order', () => {
    expect(ids(rankEntries(board, 'zzz', []))).toEqual([]);
    expect(ids(rankEntries(board, 'ipa', []))).not.toContain('api');
  });

  it('breaks equal scores by board order', () => {
    const twins = [entry('b', 'Same', '/x/b'), entry('a', 'Same', '/x/a')];
    expect(ids(rankEntries(twins, 'same', []))).toEqual(['b', 'a']);
  });

  it('lists recent launches first with an empty query, then the rest in board order', () => {
    const ranked = ids(rankEntries(board, ' ', ['blog', 'gone', 'api', 'blog']));
    expect(ranked).toEqual(['blog', 'api', 'shop', 'mapper', 'mono', 'dots', 'myapp']);
  });

  it('ignores the recent list once something is typed', () => {
    expect(ids(rankEntries(board, 'mapper', ['shop']))[0]).toBe('mapper');
  });
});

describe('fuzzyScore', () => {
  it('finds letters the word-start preference would have skipped', () => {
    expect(fuzzyScore('ab', 'cab-a')).toBeGreaterThan(0);
  });

  it('scores a run at word starts above scattered letters', () => {
    expect(fuzzyScore('api', 'billing-api')).toBeGreaterThan(fuzzyScore('api', 'a-pretty-ink'));
    expect(fuzzyScore('api', 'a-pretty-ink')).toBeGreaterThan(fuzzyScore('api', 'xaxpxi'));
  });
});

describe('shortPath', () => {
  it.each([
    ['/home/ann/work/shop', '~/work/shop'],
    ['/Users/ann', '~'],
    ['/srv/a/b/c/d/e', '/…/c/d/e'],
    ['C:\\Users\\ann\\src\\x', '~\\src\\x'],
  ])('%s -> %s', (path, short) => {
    expect(shortPath(path)).toBe(short);
  });
});
