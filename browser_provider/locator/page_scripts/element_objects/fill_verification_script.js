// Called on a filled element with the value it should now hold: whether it holds exactly that. Only the
// length of what it holds leaves the page, never the text.
function (expected) {
  const document = this.ownerDocument;
  const view = document ? document.defaultView : null;
  const nodeName = typeof this.nodeName === "string" ? this.nodeName.toLowerCase() : "";
  const text = nodeName === "input" || nodeName === "textarea" ? String(this.value) : String(this.textContent || "");
  return {
    connected: this.isConnected === true,
    topLevelDocument: !!view && view === view.top,
    focused: !!document && document.activeElement === this,
    matched: text === expected,
    actualLength: text.length,
  };
}
