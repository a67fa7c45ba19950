// Called on the tab's main document before a paste: whether it is the connected top document, and whether
// the focus sits in a frame whose document the paste cannot reach (another origin, or none loaded).
function () {
  "use strict";
  const view = this.defaultView;
  if (!(this instanceof Document) || !view || view.top !== view || view.document !== this) {
    return { bound: false, unsupportedFrame: false };
  }
  let active = this.activeElement;
  while (active) {
    if (active.shadowRoot && active.shadowRoot.activeElement) {
      active = active.shadowRoot.activeElement;
      continue;
    }
    if (active.localName !== "iframe" && active.localName !== "frame") break;
    let inner = null;
    try {
      inner = active.contentDocument;
    } catch (error) {
      return { bound: true, unsupportedFrame: true };
    }
    if (!inner) return { bound: true, unsupportedFrame: true };
    active = inner.activeElement;
  }
  return { bound: true, unsupportedFrame: false };
}
