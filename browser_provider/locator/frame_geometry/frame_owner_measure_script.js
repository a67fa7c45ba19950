// Called on a frame's owner element with a point of its document's viewport: the size of the owner's border
// box (the box its content quad spans), where the frame's viewport starts inside that box (past the border
// and the padding), and whether the owner is the topmost element of its document at that point (nothing
// covers the frame there).
function (x, y) {
  const hit = this.isConnected && this.ownerDocument.elementFromPoint(x, y) === this;
  const style = getComputedStyle(this);
  const px = (name) => parseFloat(style[name]) || 0;
  return {
    width: this.clientLeft + this.clientWidth + px("borderRightWidth"),
    height: this.clientTop + this.clientHeight + px("borderBottomWidth"),
    left: this.clientLeft + px("paddingLeft"),
    top: this.clientTop + px("paddingTop"),
    hit,
  };
}
