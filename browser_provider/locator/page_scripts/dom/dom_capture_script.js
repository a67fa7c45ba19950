// The DOM capture of one frame, called with one options object {maximumCharacters, maximumElements,
// maximumNodeCharacters, includeFrameElements, requestedClip}. It lists the frame's visible, interactive
// elements inside the clip (the frame's own viewport when none), gives each a local reference that lasts as
// long as this world, and maps the references of this capture back to their elements, so later calls can
// find an element again by the reference alone. Frame owners that show are reported for the caller's descent.
function (options) {
  const stateName = "__corvane_talvo_dom_cua_state_v1";
  if (!Object.prototype.hasOwnProperty.call(globalThis, stateName)) {
    Object.defineProperty(globalThis, stateName, {
      value: { references: new WeakMap(), nextReference: 1, refToElement: new Map() },
      configurable: false,
      enumerable: false,
      writable: false,
    });
  }
  const state = globalThis[stateName];
  state.refToElement.clear();
  const referenceOf = (element) => {
    let reference = state.references.get(element);
    if (reference === undefined) {
      reference = "node-" + state.nextReference;
      state.nextReference += 1;
      state.references.set(element, reference);
    }
    state.refToElement.set(reference, element);
    return reference;
  };

  const clip = options.requestedClip || {
    x: 0,
    y: 0,
    width: document.documentElement.clientWidth || window.innerWidth,
    height: document.documentElement.clientHeight || window.innerHeight,
    scale: 1,
  };
  const viewport = { x: clip.x, y: clip.y, width: clip.width, height: clip.height, scale: 1 };
  const visibleRectangle = (element) => {
    const style = window.getComputedStyle(element);
    if (style.display === "none" || style.visibility === "hidden" || style.visibility === "collapse") return null;
    for (const rect of element.getClientRects()) {
      if (rect.width <= 0 || rect.height <= 0) continue;
      if (rect.right <= clip.x || rect.left >= clip.x + clip.width) continue;
      if (rect.bottom <= clip.y || rect.top >= clip.y + clip.height) continue;
      return { x: rect.left, y: rect.top, width: rect.width, height: rect.height };
    }
    return null;
  };
  const interactive =
    "a[href], button, input:not([type=hidden]), select, textarea, summary, [role], [onclick], [tabindex], " +
    "[contenteditable=''], [contenteditable=true]";
  const textOf = (element) => {
    const raw =
      element.getAttribute("aria-label") ||
      (element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement ? element.value : "") ||
      element.innerText ||
      element.getAttribute("title") ||
      "";
    const collapsed = raw.replace(/\s+/g, " ").trim();
    return Array.from(collapsed).slice(0, options.maximumNodeCharacters).join("");
  };

  const candidates = [];
  const truncationReasons = [];
  let examined = 0;
  let characters = 0;
  for (const element of document.querySelectorAll(interactive)) {
    examined += 1;
    const bounds = visibleRectangle(element);
    if (bounds === null) continue;
    if (candidates.length >= options.maximumElements) {
      truncationReasons.push("elementLimit");
      break;
    }
    const localRef = referenceOf(element);
    const role = element.getAttribute("role") || element.localName;
    const text = textOf(element);
    const line = "[" + localRef + "] " + role + (text ? " " + JSON.stringify(text) : "");
    const cost = Array.from(line).length + (candidates.length > 0 ? 1 : 0);
    if (characters + cost > options.maximumCharacters) {
      truncationReasons.push("characterLimit");
      break;
    }
    characters += cost;
    candidates.push({ localRef, role, text, line, bounds, interactive: true });
  }

  const result = {
    title: document.title,
    viewport,
    candidates,
    examinedCandidateCount: examined,
    serializedCharacters: characters,
    truncationReasons,
  };
  if (options.includeFrameElements) {
    const frameElements = [];
    for (const owner of document.querySelectorAll("iframe, frame")) {
      const bounds = visibleRectangle(owner);
      if (bounds === null) continue;
      if (frameElements.length >= options.maximumElements) {
        if (!truncationReasons.includes("elementLimit")) truncationReasons.push("elementLimit");
        break;
      }
      frameElements.push({
        localRef: referenceOf(owner),
        bounds,
        size: {
          width: owner.clientWidth > 0 ? owner.clientWidth : bounds.width,
          height: owner.clientHeight > 0 ? owner.clientHeight : bounds.height,
        },
      });
    }
    result.frameElements = frameElements;
  }
  return result;
}
