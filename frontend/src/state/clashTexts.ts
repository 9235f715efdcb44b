import type { Translate } from '../i18n';

// The texts of the clash list, in the language the dialog shows.
export function clashTexts(t: Translate) {
  return {
    title: t('clashTitle'),
    hint: t('clashHint'),
    mine: t('clashMine'),
    theirs: t('clashTheirs'),
    keepMine: t('keepMine'),
    takeTheirs: t('takeTheirs'),
    apply: t('applyChoices'),
  };
}
