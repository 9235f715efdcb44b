import { act, render } from '@testing-library/react';
import { memo } from 'react';
import { describe, expect, it } from 'vitest';
import { interfaceDefaults, type Config, type Dispatch, type Snapshot } from '../bridge';
import type { Translate } from '../i18n';
import { AppStore } from './appStore';
import { AppStateProvider, useAppState } from './context';

function catalogue(titles: string[], language: string): Config {
  const config = interfaceDefaults(false);
  config.appearance = { ...config.appearance, language };
  config.projects = titles.map((title) => ({
    id: title,
    title,
    description: '',
    path: `/p/${title}`,
    url: '',
    icon: null,
    iconColor: null,
    editorId: null,
    categoryId: null,
    presets: [],
    defaultPresetId: null,
  }));
  return config;
}

// Cards are memoised on the translator they are given: one that changed with every catalogue
// change would draw every card again for each agent's edit.
describe('the translator the screens are given', () => {
  it('stays the same across catalogue changes and changes with the language', async () => {
    let answer: Snapshot = { config: catalogue(['a'], 'en-US'), revision: 'r1' };
    const dispatch = (async () => answer) as unknown as Dispatch;
    const store = new AppStore({ dispatch, isDesktop: () => false, notify: { success() {}, error() {}, info() {} } });
    const drawn: Translate[] = [];
    const Card = memo(function Card({ t }: { t: Translate }) {
      drawn.push(t);
      return <span>{t('projects')}</span>;
    });
    function Board() {
      const { t, config } = useAppState();
      return (
        <>
          <i>{config.projects.length}</i>
          <Card t={t} />
        </>
      );
    }
    const view = render(
      <AppStateProvider store={store}>
        <Board />
      </AppStateProvider>,
    );
    await act(async () => {});
    const before = drawn.length;
    answer = { config: catalogue(['a', 'b'], 'en-US'), revision: 'r2' };
    await act(() => store.refresh());
    expect(view.container.querySelector('i')?.textContent).toBe('2');
    expect(drawn.length).toBe(before);

    answer = { config: catalogue(['a', 'b'], 'zh-CN'), revision: 'r3' };
    await act(() => store.refresh());
    expect(drawn.length).toBe(before + 1);
    expect(view.container.querySelector('span')?.textContent).toBe('项目');
  });
});
