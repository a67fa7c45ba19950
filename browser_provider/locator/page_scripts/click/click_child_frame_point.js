// Run on an element of a child frame: the centre of the part of its box inside the frame's own viewport.
function () {
  if (!this.isConnected || this.ownerDocument !== document) throw new Error("document mismatch");
  const box = this.getBoundingClientRect();
  const left = Math.max(0, box.left);
  const top = Math.max(0, box.top);
  const right = Math.min(innerWidth, box.right);
  const bottom = Math.min(innerHeight, box.bottom);
  if (!(right > left && bottom > top)) throw new Error("not visible");
  return { x: (left + right) / 2, y: (top + bottom) / 2 };
}
