// Finds an element of an earlier DOM capture again by its local reference, scrolls it into view and returns
// the centre of its first rectangle inside the clip (the frame's visible part at capture), in the frame's
// viewport; {removed: true} when the element is gone, null when no part of it shows inside the clip.
function (reference, clip) {
  const element = globalThis.__corvane_talvo_dom_cua_state_v1?.refToElement.get(reference);
  if (!element || !element.isConnected) return { removed: true };
  element.scrollIntoView({ block: "nearest", inline: "nearest" });
  const pointIn = (rect) => {
    if (rect.width <= 0 || rect.height <= 0) return null;
    const left = Math.max(rect.left, clip.x);
    const right = Math.min(rect.right, clip.x + clip.width);
    const top = Math.max(rect.top, clip.y);
    const bottom = Math.min(rect.bottom, clip.y + clip.height);
    return right > left && bottom > top ? { x: (left + right) / 2, y: (top + bottom) / 2 } : null;
  };
  for (const rect of element.getClientRects()) {
    const point = pointIn(rect);
    if (point !== null) return point;
  }
  return pointIn(element.getBoundingClientRect());
}
