// Called on the element a key press focused, before any key is sent: whether it is still in its document,
// that document is the top-level one, and the focus is on the element or inside it (a composite widget).
// Nothing is changed.
function () {
  const document = this.ownerDocument;
  const view = document ? document.defaultView : null;
  const active = document ? document.activeElement : null;
  return {
    connected: this.isConnected === true,
    topLevelDocument: !!view && view === view.top,
    focused: !!active && (active === this || this.contains(active)),
  };
}
