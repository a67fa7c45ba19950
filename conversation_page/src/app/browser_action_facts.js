// What a browser action approval says to a person: one sentence for the action, then each fact of its
// presentation once, in words. The request's own message is not drawn: it repeats the same facts in lines
// written for any client ("Value UTF-16 length: 12"). Members the page does not know are left out; a flag or
// a count that only qualifies another member is read into that member's fact.

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const textOf = (value) => (typeof value === 'string' ? value : '');
const countOf = (value) => (Number.isSafeInteger(value) && value >= 0 ? value : null);
const numberText = (value) => (typeof value === 'number' && Number.isFinite(value) ? String(value) : '');
const yesNo = (value, texts) => (typeof value === 'boolean' ? (value ? texts.yes : texts.no) : '');

// The action in one sentence, by the request's operation, naming `browser` (the connected browser's own name;
// empty for none); null for an operation the page does not know.
export function browserActionSentence(operation, presentation, texts, browser = '') {
  const sentence = Object.hasOwn(texts.sentences, operation) ? texts.sentences[operation] : null;
  return typeof sentence === 'function' ? sentence(isObject(presentation) ? presentation : {}, browser) : null;
}

function optionList(preview, count, texts) {
  const shown = Array.isArray(preview) ? preview.filter((item) => typeof item === 'string') : [];
  const total = countOf(count) ?? shown.length;
  if (total === 0) return texts.nothingSelected;
  const list = shown.join(texts.listSeparator);
  return total > shown.length ? texts.andMore(list, total - shown.length) : list;
}

// A shortened preview (it ends in "…") says how long the whole text is; a whole one says it itself.
function previewText(preview, truncated, length, texts) {
  const count = countOf(length);
  return truncated === true && count !== null ? texts.ofCharacters(preview, count) : preview;
}

function valueText(p, texts) {
  if (p.sensitive === true) return texts.hiddenValue(countOf(p.value_utf16_length) ?? 0);
  const preview = textOf(p.value_preview);
  if (!preview) return texts.emptyValue;
  return previewText(preview, p.value_preview_truncated, p.value_utf16_length, texts);
}

// A plain text box says its kind alone: "(text)" after it would say it again.
function controlText(p, texts) {
  const kind = texts.controlKinds[textOf(p.control_kind)] ?? '';
  const inputType = textOf(p.input_type);
  if (kind && inputType && inputType !== 'text') return texts.withInputType(kind, inputType);
  return kind || inputType;
}

// The element's role is the control's kind in other words ("textbox" beside "Text box"): said only for an
// element that is no field.
function roleText(p, texts) {
  return texts.controlKinds[textOf(p.control_kind)] ? '' : textOf(p.element_role);
}

function keyText(p) {
  const modifiers = Array.isArray(p.modifiers) ? p.modifiers.filter((item) => typeof item === 'string') : [];
  return [...modifiers, textOf(p.key)].filter(Boolean).join('+');
}

// The facts in the order a person reads them: where, on what, then how. Each reads its members; `ltr` marks
// an address, which stays left to right in a right-to-left page.
const facts = [
  ['page', ['current_url'], (p) => textOf(p.current_url), true],
  ['destination', ['destination_url'], (p) => textOf(p.destination_url), true],
  ['target', ['target_kind'], (p, texts) => texts.targetKinds[textOf(p.target_kind)] ?? ''],
  ['element', ['element_name'], (p) => textOf(p.element_name)],
  ['role', ['element_role'], roleText],
  ['control', ['control_kind', 'input_type'], controlText],
  ['dialog', ['dialog_type'], (p, texts) => texts.dialogTypes[textOf(p.dialog_type)] ?? textOf(p.dialog_type)],
  ['dialogMessage', ['dialog_message'], (p) => textOf(p.dialog_message)],
  ['key', ['key', 'modifiers'], keyText],
  ['direction', ['direction'], (p, texts) => texts.directions[textOf(p.direction)] ?? textOf(p.direction)],
  ['distance', ['pages'], (p, texts) => (numberText(p.pages) ? texts.pages(numberText(p.pages)) : '')],
  ['point', ['x', 'y'], (p, texts) => (numberText(p.x) && numberText(p.y) ? texts.point(numberText(p.x), numberText(p.y)) : '')],
  ['button', ['button'], (p, texts) => texts.buttons[textOf(p.button)] ?? textOf(p.button)],
  ['path', ['path_point_count'], (p, texts) => (countOf(p.path_point_count) !== null ? texts.points(p.path_point_count) : '')],
  ['text', ['text_utf16_length'], (p, texts) => (countOf(p.text_utf16_length) !== null ? texts.hiddenText(p.text_utf16_length) : '')],
  ['value', ['value_preview', 'sensitive'], valueText],
  ['multiple', ['multiple'], (p, texts) => yesNo(p.multiple, texts)],
  ['selectedNow', ['current_options_preview', 'current_option_count'],
   (p, texts) => optionList(p.current_options_preview, p.current_option_count, texts)],
  ['willSelect', ['resolved_options_preview', 'resolved_option_count'],
   (p, texts) => optionList(p.resolved_options_preview, p.resolved_option_count, texts)],
  ['checkedNow', ['current_checked'], (p, texts) => yesNo(p.current_checked, texts)],
  ['willBeChecked', ['requested_checked'], (p, texts) => yesNo(p.requested_checked, texts)],
  ['answer', ['prompt_response'], (p, texts) => (p.dialog_type === 'prompt' && p.response_action === 'accept' ?
      previewText(textOf(p.prompt_response), p.prompt_response_truncated, p.prompt_response_utf16_length, texts) : '')],
];

// The presentation's facts as {name, label, value, ltr}, each present member read once.
export function browserActionFacts(presentation, texts) {
  if (!isObject(presentation)) return [];
  const rows = [];
  for (const [name, members, read, ltr = false] of facts) {
    if (!members.some((member) => Object.hasOwn(presentation, member))) continue;
    const value = read(presentation, texts);
    if (value) rows.push({name, label: texts.labels[name], value, ltr});
  }
  return rows;
}
