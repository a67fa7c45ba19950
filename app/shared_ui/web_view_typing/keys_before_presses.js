// Runs in a script world of its own in every document of a view of ours, before the page's own scripts.
// WebKit hands the page the person's keys one at a time, each once the page took the one before, and the
// presses of the pointer in a queue of their own: on a loaded machine either may come before the other,
// so a click overtakes the last keys typed before it, or keys typed after a click come before the click
// has put the keyboard where they were meant to go. Before each press reaches the page the view tells it
// how many keys came before that press (`keysBeforePress`), and the page puts them back in their turn:
// - a press that comes while keys typed before it have not is held, with the keyboard where those keys
//   go, and given to the page (its focus, then its click) once they have come, or once a key typed after
//   it comes;
// - a key typed after a press that has not come yet is held, and typed where the press puts the keyboard
//   once it has come.
'use strict';
(() => {
  // A key or press the view counted that never reached this document (it came while the document was
  // replaced) would hold what follows for ever: when nothing has come for this long, what waits is given
  // as it stands.
  const silenceMilliseconds = 3000;
  const keptFences = 64;
  const focusable = 'button, input, textarea, select, a[href], [tabindex], [contenteditable="true"]';
  const textField = 'textarea, input:not([type=button]):not([type=checkbox]):not([type=color]):not([type=file])' +
                    ':not([type=image]):not([type=radio]):not([type=range]):not([type=reset]):not([type=submit])';
  // The view counts no modifier key either.
  const modifiers = new Set(['Alt', 'AltGraph', 'CapsLock', 'Control', 'Fn', 'FnLock', 'Hyper', 'Meta', 'NumLock',
                             'ScrollLock', 'Shift', 'Super', 'Symbol', 'SymbolLock']);

  let taken = 0;  // keys this document had, and those the view counted that never came
  const fences = [];  // for each press the view had that has not come, in turn, the keys it had before it
  let arrived = 0;  // presses that have come
  let held = [];  // presses held, oldest first: {target, before, madeAt, clicked}
  let open = null;  // the held press whose events go on coming, until its click
  const ahead = [];  // keys held for presses made before them, oldest first: {key, code, ..., after}
  let silence = 0;

  // The presses whose keys have all come, in turn, and those made before a key that has come (`typedAt`, a
  // key's time stamp: a count the view and the page disagree on never holds a press past a key typed after
  // it). One still open goes on to the page from here: it missed only its down.
  const releaseReady = (typedAt = -Infinity) => {
    while (held.length > 0 && (taken >= held[0].before || held[0].madeAt < typedAt)) {
      const press = held.shift();
      // Keys come in turn, so all those before the press have come.
      taken = Math.max(taken, press.before);
      if (press === open) open = null;
      const control = press.target instanceof Element ? press.target.closest(focusable) : null;
      if (control) control.focus({preventScroll: true});
      if (press.clicked) press.target.click?.();
    }
  };
  // A held key, typed where the keyboard is now: the page's handlers have it first (the composer's Return
  // sends), then a text field takes its text.
  const typeHeld = (key) => {
    const target = document.activeElement ?? document.body;
    const {after, ...init} = key;
    if (!target.dispatchEvent(new KeyboardEvent('keydown', {...init, bubbles: true, cancelable: true}))) return;
    if (!target.isContentEditable && !target.matches(textField)) return;
    if (key.ctrlKey || key.metaKey || key.altKey) return;
    if (key.key.length === 1) document.execCommand('insertText', false, key.key);
    else if (key.key === 'Enter' && !(target instanceof HTMLInputElement)) document.execCommand('insertText', false, '\n');
    else if (key.key === 'Backspace') document.execCommand('delete');
    else if (key.key === 'Delete') document.execCommand('forwardDelete');
  };
  // The keys whose presses have all come and done what a press does.
  const typeReady = () => {
    while (ahead.length > 0 && ahead[0].after <= arrived) typeHeld(ahead.shift());
  };
  const giveWaiting = () => {
    releaseReady();
    typeReady();
    if (held.length === 0 && ahead.length === 0) clearTimeout(silence);
  };
  // Once the key or press that came last has done what it does.
  const giveSoon = () => setTimeout(giveWaiting, 0);
  const awaitSilence = () => {
    clearTimeout(silence);
    silence = setTimeout(() => {
      releaseReady(Infinity);
      while (ahead.length > 0 && ahead[0].after > arrived) {
        fences.shift();
        ++arrived;
      }
      typeReady();
    }, silenceMilliseconds);
  };
  const swallow = (event) => {
    event.stopImmediatePropagation();
    event.preventDefault();
  };

  globalThis.keysBeforePress = (count) => {
    fences.push(count);
    if (fences.length > keptFences) fences.shift();
  };

  window.addEventListener('keydown', (event) => {
    if (!event.isTrusted || modifiers.has(event.key)) return;
    // What came before this key goes first.
    releaseReady(event.timeStamp);
    typeReady();
    const pressesBefore = fences.filter((before) => taken >= before).length;
    ++taken;
    if (pressesBefore > 0) {
      swallow(event);
      const {key, code, shiftKey, ctrlKey, altKey, metaKey} = event;
      ahead.push({key, code, shiftKey, ctrlKey, altKey, metaKey, after: arrived + pressesBefore});
      awaitSilence();
      return;
    }
    if (held.length === 0) return;
    if (taken >= held[0].before) giveSoon();
    else awaitSilence();
  }, true);

  // The page has a press's down in the order the view had the presses. Only the primary button's presses
  // are held: a menu of another's would not open again.
  window.addEventListener('pointerdown', (event) => {
    if (!event.isTrusted) return;
    open = null;
    const before = fences.shift() ?? 0;
    ++arrived;
    if (ahead.length > 0) giveSoon();
    if (event.button !== 0 || (held.length === 0 && taken >= before)) return;
    open = {target: event.target, before, madeAt: event.timeStamp, clicked: false};
    held.push(open);
    event.stopImmediatePropagation();
    awaitSilence();
  }, true);
  for (const type of ['mousedown', 'pointerup', 'mouseup', 'dblclick']) {
    window.addEventListener(type, (event) => {
      if (open) swallow(event);
    }, true);
  }
  window.addEventListener('click', (event) => {
    if (!open) return;
    swallow(event);
    open.clicked = true;
    open = null;
    giveSoon();
  }, true);
})();
