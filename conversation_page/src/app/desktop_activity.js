// The line a desktop program's card says: what it did and where, in words, from the steps the application
// recorded of its native calls ("wayfernProgramActivity": {steps: [{kind, succeeded, window, application,
// element {role, name}, menus, keys}]}). Steps name windows by their titles and elements by what they show;
// element numbers and window numbers never reach them. Pure functions over plain values.

const maximumActions = 3;
const maximumReads = 2;
const actionKinds = new Set(['click', 'choose', 'type', 'paste', 'keys', 'scroll', 'drag', 'setValue', 'selectText']);

function text(value) {
  return typeof value === 'string' ? value.trim() : '';
}

function stepOf(value) {
  if (value === null || typeof value !== 'object' || !text(value.kind)) return null;
  const element = value.element !== null && typeof value.element === 'object' && text(value.element.role) ?
      {role: text(value.element.role), name: text(value.element.name)} : null;
  return {
    kind: text(value.kind), succeeded: value.succeeded !== false, place: text(value.window) || text(value.application),
    element, menus: Array.isArray(value.menus) ? value.menus.map(text).filter(Boolean) : [],
    keys: Array.isArray(value.keys) ? value.keys.map(text).filter(Boolean) : [],
  };
}

export function desktopSteps(activity) {
  const steps = activity !== null && typeof activity === 'object' && Array.isArray(activity.steps) ? activity.steps : [];
  return steps.map(stepOf).filter(Boolean);
}

function sameElement(a, b) {
  return a !== null && b !== null && a.role === b.role && a.name === b.name;
}

// A click that only led to the next step is told by that step: the click into a field typed into, the click
// that opened the menu an item was chosen from next (the item's menus, when the read that found it did not
// hold the menu's button, begin with the clicked element).
function withoutLeadingClicks(actions) {
  const told = [];
  for (const [index, step] of actions.entries()) {
    const next = actions[index + 1];
    const leads = step.kind === 'click' && step.succeeded && next && next.place === step.place;
    if (leads && (next.kind === 'type' || next.kind === 'paste') && sameElement(next.element, step.element)) continue;
    if (leads && next.kind === 'choose' && step.element?.name && (next.menus.length === 0 || next.menus[0] === step.element.name)) {
      if (next.menus.length === 0) actions[index + 1] = {...next, menus: [step.element.name]};
      continue;
    }
    told.push(actions[index]);
  }
  return told;
}

function elementWords(element, words) {
  if (!element) return '';
  return element.name ? words.quoted(element.name) : words.unnamed(element.role);
}

function actionPhrase(step, words) {
  const target = step.kind === 'choose' && step.element?.name && step.menus.length ?
      [...step.menus, step.element.name].join(words.menuSeparator) :
      step.kind === 'keys' ? step.keys.join(words.keySeparator) : elementWords(step.element, words);
  return (step.succeeded ? words.done : words.failed)[step.kind](target);
}

// "Clicked “OK”" and "chose File › Save" as one sentence.
function sentence(phrases, words) {
  const lowered = phrases.map((phrase, index) => (index === 0 ? phrase : phrase[0].toLowerCase() + phrase.slice(1)));
  if (lowered.length === 1) return lowered[0];
  return `${lowered.slice(0, -1).join(words.listSeparator)}${words.and}${lowered.at(-1)}`;
}

// The card's line, or '' when the program told no steps (a call read back from the runtime's history, whose
// items do not keep them).
export function desktopActivityLine(activity, words) {
  const steps = desktopSteps(activity).filter((step) => words.done[step.kind] || words.reads[step.kind]);
  const actions = withoutLeadingClicks(steps.filter((step) => actionKinds.has(step.kind)));
  if (actions.length > 0) {
    const shown = actions.slice(0, maximumActions);
    const onePlace = shown.every((step) => step.place === shown[0].place) ? shown[0].place : null;
    const phrases = [...new Set(shown.map((step) => {
      const phrase = actionPhrase(step, words);
      return onePlace === null && step.place ? words.inPlace(phrase, step.place) : phrase;
    }))];
    if (actions.length > shown.length) phrases.push(words.more(actions.length - shown.length));
    const told = sentence(phrases, words);
    return onePlace ? words.inPlace(told, onePlace) : told;
  }
  const reads = [...new Set(steps.map((step) => words.reads[step.kind](step.place)))].slice(0, maximumReads);
  return reads.length ? sentence(reads, words) : '';
}
