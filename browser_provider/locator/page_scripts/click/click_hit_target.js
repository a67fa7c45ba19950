// Run on the element to click with the chosen point: whether the point hits the element or one of its
// descendants. The lookup asks the element's own tree (a shadow root sees its own elements) and falls back
// to the document for a detached element.
function (x, y) {
  const root = this.getRootNode();
  const lookup = root && typeof root.elementFromPoint === "function" ? root : this.ownerDocument;
  const hit = lookup ? lookup.elementFromPoint(x, y) : null;
  return { connected: this.isConnected, matched: !!hit && (hit === this || this.contains(hit)) };
}
