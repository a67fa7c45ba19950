// Called on the element with the selection request {text, selectionType, prefix?, suffix?}: selects the
// text, which with its context must occur exactly once in the element, or puts the caret before or after
// it. Returns nothing; every refusal is a thrown Error.
function (t) {
  if (!this.isConnected) throw new Error('Cannot select text in a detached element');
  if (this.matches(':disabled')) throw new Error('Cannot select text in a disabled element');
  if (!t.text) throw new Error('Text to select must not be empty');
  const isInput = this instanceof HTMLInputElement || this instanceof HTMLTextAreaElement;
  const value = (isInput ? this.value : this.textContent) || '';
  const prefix = t.prefix || '';
  const match = prefix + t.text + (t.suffix || '');
  const offset = value.indexOf(match);
  if (offset === -1) throw new Error('Text to select was not found');
  if (value.indexOf(match, offset + 1) !== -1) throw new Error('Text to select matches multiple locations');
  const start = offset + prefix.length;
  const from = t.selectionType === 'cursor_after' ? start + t.text.length : start;
  const to = t.selectionType === 'text' ? from + t.text.length : from;
  if (this instanceof HTMLElement) this.focus();
  if (isInput) {
    this.setSelectionRange(from, to);
    return;
  }
  const walker = this.ownerDocument.createTreeWalker(this, NodeFilter.SHOW_TEXT);
  const range = this.ownerDocument.createRange();
  let total = 0;
  let started = false;
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    const end = total + node.data.length;
    if (!started && end >= from) {
      range.setStart(node, Math.max(from - total, 0));
      started = true;
    }
    if (started && end >= to) {
      range.setEnd(node, Math.max(to - total, 0));
      const selection = window.getSelection();
      if (!selection) throw new Error('Could not select element text');
      selection.removeAllRanges();
      selection.addRange(range);
      return;
    }
    total = end;
  }
  throw new Error('Selection range is outside the target element');
}
