// Runs in a script world of its own in every document of a view of ours, before the page's own scripts.
// WebKit hands the page the person's keys one at a time, each once the page took the one before, but a
// press of the pointer at once: on a loaded machine a click overtakes the last keys typed before it. Before
// each press reaches the page, the view tells it how many keys came before that press; a press that comes
// while some of them have not is held, with the keyboard focus where those keys were typed, and given to
// the page once they have come (its focus, then its click). A key typed after the press gives it at once.
'use strict';
(() => {
  // A key the view counted that never reached this document (it came while the document was replaced)
  // would hold presses for ever: when no key has come for this long while some are awaited, they are given
  // as they stand.
  const silenceMilliseconds = 3000;
  const focusable = 'button, input, textarea, select, a[href], [tabindex], [contenteditable="true"]';
  // The view counts no modifier key either.
  const modifiers = new Set(['Alt', 'AltGraph', 'CapsLock', 'Control', 'Fn', 'FnLock', 'Hyper', 'Meta', 'NumLock',
                             'ScrollLock', 'Shift', 'Super', 'Symbol', 'SymbolLock']);

  let taken = 0;  // keys this document had, and those the view counted that never came
  const fences = [];  // for each press the view had, in turn, the keys it had before that press
  let held = [];  // presses held, oldest first: {target, before, madeAt, clicked}
  let open = null;  // the held press whose events go on coming, until its click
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
    if (held.length === 0) clearTimeout(silence);
  };
  // Once the key that came last has done what it does.
  const releaseSoon = () => setTimeout(releaseReady, 0);
  const awaitSilence = () => {
    clearTimeout(silence);
    silence = setTimeout(() => releaseReady(Infinity), silenceMilliseconds);
  };
  const swallow = (event) => {
    event.stopImmediatePropagation();
    event.preventDefault();
  };

  globalThis.keysBeforePress = (count) => {
    fences.push(count);
    if (fences.length > 16) fences.shift();
  };

  window.addEventListener('keydown', (event) => {
    if (modifiers.has(event.key)) return;
    // A key typed after held presses: they go first.
    releaseReady(event.timeStamp);
    ++taken;
    if (held.length === 0) return;
    if (taken >= held[0].before) releaseSoon();
    else awaitSilence();
  }, true);

  // The page has a press's down in the order the view had the presses. Only the primary button's presses
  // are held: a menu of another's would not open again.
  window.addEventListener('pointerdown', (event) => {
    open = null;
    const before = fences.shift() ?? 0;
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
    releaseSoon();
  }, true);
})();
