// The web engine may hand a press in a text field over after keys the person typed after it: it holds a
// press until the pointer's move before it is settled, which a loaded machine delays, while the keys go on
// to the page. Left alone, that press puts the caret where the pointer was, among text typed after the
// press, and the rest of the typing lands there ("Choose c the form's open list and confirm itherry in").
// A late press is put back in its turn by the events' time stamps: the text typed since it was made moves to
// where the press put the caret, and the typing goes on after it. Typing since then that did more than
// insert at one place keeps the caret where it is instead.
const keptStates = 256;

// What the keys made after `state` inserted at its caret, or null when they did something else too.
function insertedSince(state, field) {
  const {value, selectionStart, selectionEnd} = field;
  const added = value.length - state.value.length;
  if (state.start !== state.end || added <= 0 || selectionStart !== selectionEnd || selectionStart !== state.start + added) return null;
  const head = state.value.slice(0, state.start);
  const tail = state.value.slice(state.start);
  if (value.slice(0, state.start) !== head || value.slice(state.start + added) !== tail) return null;
  return value.slice(state.start, state.start + added);
}

export function keepLatePressesInOrder(field) {
  let states = [];  // the field as each key it took found it, oldest first
  let moving = null;  // the text a late press moves, once the press has put the caret

  // Before anything else sees the next key, so that the key lands after the moved text.
  const moveTypedText = () => {
    if (!moving) return;
    const {start, text} = moving;
    moving = null;
    const end = start + text.length;
    const pressed = field.selectionStart;
    const at = pressed <= start ? pressed : pressed >= end ? pressed - text.length : start;
    field.setRangeText('', start, end);
    field.setRangeText(text, at, at, 'end');
    states = [];
  };

  field.addEventListener('keydown', (event) => {
    moveTypedText();
    states.push({madeAt: event.timeStamp, value: field.value, start: field.selectionStart, end: field.selectionEnd});
    if (states.length > keptStates) states.shift();
  });
  field.addEventListener('mousedown', (event) => {
    moveTypedText();
    const firstAfter = states.find((state) => state.madeAt > event.timeStamp);
    if (!firstAfter || document.activeElement !== field) return;  // a press in its turn
    const text = event.button === 0 && event.detail === 1 ? insertedSince(firstAfter, field) : null;
    if (text === null) {
      event.preventDefault();
      return;
    }
    // The press puts the caret once this handler returns; the text moves before the next key or task.
    moving = {start: firstAfter.start, text};
    setTimeout(moveTypedText, 0);
  });
}
