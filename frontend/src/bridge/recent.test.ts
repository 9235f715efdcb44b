import { beforeEach, describe, expect, it } from 'vitest';
import { dispatch } from './dispatch';
import { PREVIEW_RECENT_KEY, parseRecent, withLaunch } from './recent';

describe('recent launches', () => {
  beforeEach(() => localStorage.clear());

  it('moves a launch to the front, once, within the cap', () => {
    expect(withLaunch(['a', 'b', 'c'], 'b')).toEqual(['b', 'a', 'c']);
    expect(withLaunch(['a', 'b', 'c'], 'd', 3)).toEqual(['d', 'a', 'b']);
  });

  it.each([
    [null, []],
    ['not json', []],
    ['{"a":1}', []],
    ['["a", 3, "", "a", "b"]', ['a', 'b']],
  ])('reads %j as %j', (text, ids) => {
    expect(parseRecent(text)).toEqual(ids);
  });

  it('is kept in local storage by the preview under its own key', async () => {
    localStorage.setItem(PREVIEW_RECENT_KEY, 'broken');
    expect(await dispatch('load_recent_launches')).toEqual([]);
    await dispatch('record_launch', { id: 'one' });
    await dispatch('record_launch', { id: 'two' });
    expect(await dispatch('record_launch', { id: 'one' })).toEqual(['one', 'two']);
    expect(await dispatch('load_recent_launches')).toEqual(['one', 'two']);
    expect(JSON.parse(localStorage.getItem(PREVIEW_RECENT_KEY)!)).toEqual(['one', 'two']);
  });
});
