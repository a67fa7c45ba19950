import assert from 'node:assert/strict';
import {test} from 'node:test';

import {failureText} from '../src/app/failure_texts.js';
import {catalogs, pageLocalization, strings, useLanguage} from '../src/app/strings.js';

const english = catalogs.en;
const translations = Object.entries(catalogs).filter(([language]) => language !== 'en');
const firstStrongIsolate = '\u2068';
const popDirectionalIsolate = '\u2069';

// Every text of a catalog as [name, value, keys]: its keys from the catalog's top, and their names joined.
function textsOf(catalog, keys = []) {
  return Object.entries(catalog).flatMap(([key, value]) => (value !== null && typeof value === 'object' ?
      textsOf(value, [...keys, key]) : [[[...keys, key].join('.'), value, [...keys, key]]]));
}

function valueAt(catalog, keys) {
  return keys.reduce((value, key) => (value !== null && typeof value === 'object' && Object.hasOwn(value, key) ?
      value[key] : undefined), catalog);
}

test('every English text has an Arabic and a Hebrew one of the same kind, and nothing else', () => {
  const englishPaths = textsOf(english).map(([path]) => path);
  for (const [language, catalog] of translations) {
    assert.equal(catalog.language, language);
    for (const [path, text, keys] of textsOf(english)) {
      const translated = valueAt(catalog, keys);
      assert.equal(typeof translated, typeof text, `${language} ${path}`);
      if (typeof text === 'function') assert.equal(translated.length, text.length, `${language} ${path} takes as many values`);
      if (typeof text === 'string' && text !== '' && path !== 'language') {
        assert.notEqual(translated, '', `${language} ${path} has words`);
      }
    }
    assert.deepEqual(textsOf(catalog).map(([path]) => path).filter((path) => !englishPaths.includes(path)), [],
                     `${language} has no text English lacks`);
  }
});

// A text that takes the page's own words as a value (the action's sentence, the phrase a place is added to, the
// kind of a field) leaves them as they are; git's line counts are laid out left to right by the page's style.
const pageWordValues = new Map([
  ['browserAction.answers.declined', [0]], ['browserAction.answers.cancelled', [0]],
  ['tools.desktopActivity.inPlace', [0]], ['browserAction.withInputType', [0]],
  ['gitChanges.added', [0]], ['gitChanges.removed', [0]],
]);

// In a right-to-left sentence a name, a number, a path or a code reads in its own order: every value a text
// takes is isolated, and so is the product's name.
test('every value a right-to-left text takes is isolated, and so is the product\'s name', () => {
  const isolated = (text, value) => {
    const parts = text.split(value);
    return parts.slice(1).every((after, index) => parts[index].endsWith(firstStrongIsolate) &&
                                                  after.startsWith(popDirectionalIsolate));
  };
  for (const [language, catalog] of translations) {
    for (const [path, text] of textsOf(catalog)) {
      if (typeof text !== 'function') {
        if (text.includes('Corvane Talvo')) assert.ok(isolated(text, 'Corvane Talvo'), `${language} ${path}`);
        continue;
      }
      const values = Array.from({length: text.length}, (_, index) => `VALUE${index}`);
      const shown = text(...values);
      assert.equal(typeof shown, 'string', `${language} ${path}`);
      assert.doesNotMatch(shown, /undefined|NaN|\[object/, `${language} ${path}`);
      for (const [index, value] of values.entries()) {
        if (!shown.includes(value) || pageWordValues.get(path)?.includes(index)) continue;
        assert.ok(isolated(shown, value), `${language} ${path}: ${JSON.stringify(shown)} isolates ${value}`);
      }
      if (shown.includes('Corvane Talvo')) assert.ok(isolated(shown, 'Corvane Talvo'), `${language} ${path}`);
    }
  }
});

test('counts read in each language\'s plural forms, their numbers isolated', () => {
  const cases = [
    ['ar', (texts) => texts.fileChanges(1), 'تغيّر ملف واحد'],
    ['ar', (texts) => texts.fileChanges(2), 'تغيّر ملفان'],
    ['ar', (texts) => texts.fileChanges(3), 'تغيّرت \u2068٣\u2069 ملفات'],
    ['ar', (texts) => texts.fileChanges(11), 'تغيّر \u2068١١\u2069 ملفًا'],
    ['ar', (texts) => texts.fileChanges(100), 'تغيّر \u2068١٠٠\u2069 ملف'],
    ['ar', (texts) => texts.attachments.pastedText(12345), 'نص ملصوق · \u2068١٢٬٣٤٥\u2069 حرفًا'],
    ['ar', (texts) => texts.browserAction.pages('2'), 'صفحتان'],
    ['he', (texts) => texts.fileChanges(1), 'קובץ אחד השתנה'],
    ['he', (texts) => texts.fileChanges(4), '\u20684\u2069 קבצים השתנו'],
    ['he', (texts) => texts.browserAction.hiddenValue(8), 'סיסמה בת \u20688\u2069 תווים, לא מוצגת'],
    ['he', (texts) => texts.browserSetup.named.connected('Chromium'), '\u2068Chromium\u2069 מחובר.'],
  ];
  for (const [language, read, expected] of cases) assert.equal(read(catalogs[language]), expected);
});

// The desktop's own texts write a quantity in the digits of the interface language (Arabic-Indic in Arabic,
// Western in Hebrew and English) and a code or an identifier as it is written; the page writes them the same
// way, whatever digits its engine would pick by default.
test('a quantity is written in the language\'s digits, a code as it is written', () => {
  const cases = [
    ['ar', (texts) => texts.attachments.pastedText(12345), 'نص ملصوق · \u2068١٢٬٣٤٥\u2069 حرفًا'],
    ['ar', (texts) => texts.tools.images(7), '\u2068٧\u2069 صور'],
    ['ar', (texts) => texts.tools.desktopActivity.more(25), '\u2068٢٥\u2069 خطوة أخرى'],
    ['ar', (texts) => texts.browserAction.point('120.5', '48'), '\u2068١٢٠٫٥\u2069 أفقيًا، \u2068٤٨\u2069 رأسيًا'],
    ['ar', (texts) => texts.browserAction.pages('2.5'), '\u2068٢٫٥\u2069 صفحة'],
    ['ar', (texts) => texts.browserAction.andMore('a، b', 3), '\u2068a، b\u2069 و\u2068٣\u2069 غيرها'],
    ['ar', (texts) => `${texts.gitChanges.added(12)} ${texts.gitChanges.removed(0)}`, '+١٢ −٠'],
    ['ar', (texts) => texts.bugReport.pictures, 'لقطات الشاشة (حتى ٣)'],
    ['ar', (texts) => texts.exitCode(127), 'رمز الخروج \u2068127\u2069'],
    ['ar', (texts) => texts.browserSetup.version('1.0.4'), 'الإصدار \u20681.0.4\u2069'],
    ['ar', (texts) => texts.failureFamilies.unknown('E42'), 'حدث خطأ ما (\u2068E42\u2069).'],
    ['he', (texts) => texts.attachments.pastedText(12345), 'טקסט מודבק · \u206812,345\u2069 תווים'],
    ['he', (texts) => texts.fileChanges(12), '\u206812\u2069 קבצים השתנו'],
    ['he', (texts) => texts.exitCode(127), 'קוד יציאה \u2068127\u2069'],
    ['en', (texts) => texts.attachments.pastedText(12345), 'Pasted text · 12,345 characters'],
    ['en', (texts) => texts.fileChanges(12), '12 files changed'],
  ];
  for (const [language, read, expected] of cases) assert.equal(read(catalogs[language]), expected, language);
  // Arabic's own words hold no Western digit either: a number they say is a quantity.
  for (const [path, text] of textsOf(catalogs.ar)) {
    if (typeof text === 'string') assert.doesNotMatch(text, /[0-9]/, `ar ${path}`);
  }
});

test('the page draws in the interface language when it has its words, and in English otherwise', () => {
  try {
    for (const [language, shown, direction] of [['ar', 'ar', 'rtl'], ['he', 'he', 'rtl'], ['fr', 'en', 'ltr'], ['en', 'en', 'ltr']]) {
      assert.deepEqual(useLanguage(language), {language: shown, direction}, language);
      assert.deepEqual(pageLocalization(language), {language: shown, direction}, language);
      assert.equal(strings, catalogs[shown], `${language}: the views draw with the ${shown} texts`);
    }
    // The native side's failure codes follow the page's language, an unknown one named in it.
    useLanguage('he');
    assert.equal(failureText('deadlineExceeded'), 'הסוכן לא ענה בזמן.');
    assert.equal(failureText('mystery'), 'משהו השתבש (\u2068mystery\u2069).');
    useLanguage('ar');
    assert.equal(failureText('browserSetupSomethingNew'), 'تعذّر إعداد المتصفح.');
  } finally {
    useLanguage('en');
  }
  assert.equal(failureText('deadlineExceeded'), 'The agent did not answer in time.');
});
