// The page's texts in the language it is drawn in. The page has the words of English, Arabic and Hebrew; in
// every other interface language it is drawn in English.
import {arabic} from './texts/arabic.js';
import {english} from './texts/english.js';
import {hebrew} from './texts/hebrew.js';

const rightToLeftLanguages = new Set(['ar', 'he']);

export function writingDirection(language) {
  return rightToLeftLanguages.has(language) ? 'rtl' : 'ltr';
}

// The catalogs by language; each has every key of the English one, with values of the same kind.
export const catalogs = Object.freeze({en: english, ar: arabic, he: hebrew});

// The texts the views draw with, of the language `useLanguage` last chose; English until then.
export let strings = english;

// The language the page is drawn in for the interface language `language`, and its writing direction: that
// language where the page has its words, else English, laid out as English. What a person or the agent
// writes keeps its own direction.
export function pageLocalization(language) {
  const shown = Object.hasOwn(catalogs, language) ? language : english.language;
  return {language: shown, direction: writingDirection(shown)};
}

// Draws from now on in the page's language for the interface language `language`; the views that were drawn
// before draw again to take it. Returns the language and direction, as `pageLocalization`.
export function useLanguage(language) {
  const localization = pageLocalization(language);
  strings = catalogs[localization.language];
  return localization;
}
