async function () {
  const sameDocument = () => {
    if (!this.isConnected || this.ownerDocument !== document) throw new Error("node-document-mismatch");
  };
  sameDocument();
  this.scrollIntoView({block: "nearest", inline: "nearest"});
  const first = this.getBoundingClientRect();
  await new Promise((resolve) => setTimeout(resolve, 50));
  sameDocument();
  const next = this.getBoundingClientRect();
  for (const key of ["x", "y", "width", "height"]) {
    if (Math.abs(first[key] - next[key]) > 0.5) throw new Error("node-unstable");
  }
  const left = Math.max(0, next.left);
  const right = Math.min(innerWidth, next.right);
  const top = Math.max(0, next.top);
  const bottom = Math.min(innerHeight, next.bottom);
  if (!(right > left && bottom > top)) throw new Error("node-not-visible");
  const x = (left + right) / 2;
  const y = (top + bottom) / 2;
  const hit = document.elementFromPoint(x, y);
  if (hit === null || !(hit === this || this.contains(hit))) throw new Error("node-obscured");
  return {x,y};
}
