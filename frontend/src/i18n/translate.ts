import { zhCN, type MessageKey } from './zh-CN';
import { enUS } from './en-US';

export type Language = 'zh-CN' | 'en-US';
export type { MessageKey };
export type Params = Record<string, string | number>;
export type Translate = (key: MessageKey, params?: Params) => string;

const tables: Record<Language, Partial<Record<MessageKey, string>>> = {
  'zh-CN': zhCN,
  'en-US': enUS,
};

export function normalizeLanguage(value: unknown): Language {
  return value === 'en-US' ? 'en-US' : 'zh-CN';
}

// "{count:project|projects}" is the word for the number in params.count, chosen by the
// language's plural rules: English says "1 project" but "2 projects".
function pluralForms(lang: Language, text: string, params: Params): string {
  return text.replace(/\{(\w+):([^|{}]*)\|([^{}]*)\}/g, (whole, name: string, one: string, other: string) => {
    const value = params[name];
    if (typeof value !== 'number') return whole;
    return new Intl.PluralRules(lang).select(value) === 'one' ? one : other;
  });
}

export function translate(language: unknown, key: MessageKey, params?: Params): string {
  const lang = normalizeLanguage(language);
  let text = tables[lang][key] || tables['zh-CN'][key] || key;
  if (params) {
    text = pluralForms(lang, text, params);
    for (const [name, value] of Object.entries(params)) {
      text = text.split(`{${name}}`).join(String(value));
    }
  }
  return text;
}

// One translator per language for the page's life: components compare it to decide whether to
// draw again, so a new one on every catalogue change would redraw every card.
const translators = new Map<Language, Translate>();

export function makeTranslator(language: unknown): Translate {
  const lang = normalizeLanguage(language);
  let translator = translators.get(lang);
  if (!translator) {
    translator = (key, params) => translate(lang, key, params);
    translators.set(lang, translator);
  }
  return translator;
}

export const languageOptions: { value: Language; labelKey: MessageKey }[] = [
  { value: 'zh-CN', labelKey: 'languageChinese' },
  { value: 'en-US', labelKey: 'languageEnglish' },
];

// Records created with Chinese default names follow the interface language until renamed.
export function categoryDisplayName(category: { id: string; name: string }, t: Translate): string {
  if (category.id === 'category-1' && category.name === '分类 1') return t('categoryOne');
  if (category.id === 'category-2' && category.name === '分类 2') return t('categoryTwo');
  return category.name;
}

export function terminalDisplayName(terminal: { id: string; name: string }, t: Translate): string {
  if (terminal.id === 'system' || terminal.name === '系统默认终端') return t('systemDefaultTerminal');
  if (terminal.id === 'legacy-terminal' && terminal.name === '自定义终端') return t('customTerminal');
  return terminal.name;
}

const colorKeys: Record<string, MessageKey> = {
  red: 'colorRed',
  orange: 'colorOrange',
  amber: 'colorAmber',
  lime: 'colorLime',
  green: 'colorGreen',
  teal: 'colorTeal',
  blue: 'colorBlue',
  violet: 'colorViolet',
  pink: 'colorPink',
};

export function colorDisplayName(value: string, t: Translate): string {
  const key = colorKeys[value];
  return key ? t(key) : value;
}
