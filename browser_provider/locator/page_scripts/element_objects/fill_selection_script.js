// Called on the focused element a fill replaces the content of: selects all of it, so the text inserted
// next takes its place. `document` is the element's own; in a frame the test of its document is rewritten.
function () {
  const document = this.ownerDocument;
  const view = document ? document.defaultView : null;
  const nodeName = typeof this.nodeName === "string" ? this.nodeName.toLowerCase() : "";
  let kind = "";
  let selected = false;
  if (nodeName === "input") {
    this.select();
    kind = "input";
    selected = true;
  } else if (nodeName === "textarea") {
    this.setSelectionRange(0, String(this.value).length);
    kind = "textarea";
    selected = true;
  } else if (this.isContentEditable === true) {
    kind = "contentEditable";
    const selection = view ? view.getSelection() : null;
    if (selection) {
      const range = document.createRange();
      range.selectNodeContents(this);
      selection.removeAllRanges();
      selection.addRange(range);
      selected = true;
    }
  }
  return {
    connected: this.isConnected === true,
    topLevelDocument: !!view && view === view.top,
    focused: !!document && document.activeElement === this,
    selected: selected,
    kind: kind,
  };
}
