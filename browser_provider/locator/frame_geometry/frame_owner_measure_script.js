// Called on a frame's owner element with a point of its document's viewport: the owner's client size, and
// whether the owner is the topmost element of its document at that point (nothing covers the frame there).
function (x, y) {
  const hit = this.isConnected && this.ownerDocument.elementFromPoint(x, y) === this;
  return { width: this.clientWidth, height: this.clientHeight, hit };
}
