// What the right-to-left catalogs build their sentences with.

// A value inside a sentence (a name, a number, a path, a code, a title) keeps its own direction and order: a
// first-strong isolate lays it out by its own first letter, whatever the sentence around it reads in.
export const isolated = (value) => `\u2068${value}\u2069`;

// The words for `count` in `language`, from `forms` by the language's plural category ("zero", "one", "two",
// "few", "many", "other"); a category without its own words takes "other".
export function pluralOf(language) {
  const rules = new Intl.PluralRules(language);
  return (count, forms) => forms[rules.select(Number(count))] ?? forms.other;
}

// A quantity (a number, or a number's text) as `locale` writes it, with its digits and separators; a value
// that is no number is shown as written.
export function quantitiesOf(locale) {
  const format = new Intl.NumberFormat(locale);
  return (value) => {
    const number = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
    return typeof number === 'number' && Number.isFinite(number) ? format.format(number) : String(value);
  };
}
