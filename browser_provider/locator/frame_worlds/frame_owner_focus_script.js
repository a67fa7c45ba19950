// Called on a frame's owner element in the parent frame's locator world: whether the owner is that
// document's active element, so keyboard input reaches the frame through it.
function () {
  return this.isConnected && this.ownerDocument === document && document.activeElement === this;
}
