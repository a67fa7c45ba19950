  // The body after the host's prelude, which opens the function and declares maximumCharacters,
  // maximumElements, maximumNodeCharacters, includeFrameElements, requestedClip, frameElements and
  // reviewerOnly. Walks the frame's document and returns what a reader sees inside the viewport as blocks,
  // each measured as its markup line; the host recounts every line, so both sides must build it alike.
  const stateName = reviewerOnly ? "__corvane_talvo_visible_text_state_v1" : "__corvane_talvo_dom_cua_state_v1";
  if (!Object.prototype.hasOwnProperty.call(globalThis, stateName)) {
    Object.defineProperty(globalThis, stateName, {
      value: { references: new WeakMap(), nextReference: 1, refToElement: new Map() },
      configurable: false,
      enumerable: false,
      writable: false,
    });
  }
  const state = globalThis[stateName];
  if (!reviewerOnly) state.refToElement.clear();
  const referenceFor = (element) => {
    let reference = state.references.get(element);
    if (reference === undefined) {
      reference = "node-" + state.nextReference;
      state.nextReference += 1;
      state.references.set(element, reference);
    }
    return reference;
  };

  const interactiveTags = new Set(["a", "button", "details", "input", "option", "select", "summary", "textarea"]);
  const interactiveRoles = new Set([
    "button", "checkbox", "combobox", "link", "menuitem", "option", "radio", "slider", "spinbutton", "switch", "tab",
    "textbox",
  ]);
  const renderedAttributes = [
    "aria-disabled", "aria-label", "contenteditable", "href", "name", "placeholder", "role", "title", "type",
  ];
  if (!reviewerOnly) renderedAttributes.push("value");
  const booleanAttributes = ["checked", "disabled", "multiple", "readonly", "required", "selected"];
  const skippedTags = new Set(["noscript", "script", "style", "template"]);
  const sensitivePattern = new RegExp(
    "user[-_ ]?name|e[-_ ]?mail|one[-_ ]?time[-_ ]?code|password|passcode|passwd|" +
      "\\botp\\b|\\b(?:2fa|mfa)\\b|phone|mobile|\\btel\\b",
    "i",
  );

  const normalize = (value) => String(value || "").replace(/\s+/g, " ").trim();
  const escapeMarkup = (value) =>
    String(value).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  // At most `limit` UTF-16 code units, never half of a surrogate pair: a lone half would not survive the
  // answer's JSON and the host's count would differ.
  const cutUnits = (text, limit) => {
    if (text.length <= limit) return text;
    const code = text.charCodeAt(limit - 1);
    return text.slice(0, code >= 0xd800 && code <= 0xdbff ? limit - 1 : limit);
  };
  const isInteractive = (element) => {
    if (interactiveTags.has(element.localName)) return true;
    const editable = element.getAttribute("contenteditable");
    if (editable !== null && editable !== "false") return true;
    if (element.hasAttribute("href")) return true;
    if (typeof element.onclick === "function") return true;
    if (interactiveRoles.has(normalize(element.getAttribute("role")).toLowerCase())) return true;
    const tabindex = element.getAttribute("tabindex");
    return tabindex !== null && Number.isFinite(Number(tabindex)) && Number(tabindex) >= 0;
  };
  const hasDirectText = (element) =>
    element.localName !== "textarea" &&
    Array.from(element.childNodes).some((node) => node.nodeType === Node.TEXT_NODE && normalize(node.nodeValue) !== "");
  const isExplicitlyHidden = (element) =>
    element.hasAttribute("hidden") ||
    element.getAttribute("aria-hidden") === "true" ||
    (element.localName === "input" && normalize(element.getAttribute("type")).toLowerCase() === "hidden");

  const visual = window.visualViewport;
  const viewport = {
    x: (visual && visual.offsetLeft) || 0,
    y: (visual && visual.offsetTop) || 0,
    width: (visual && visual.width) || window.innerWidth || 0,
    height: (visual && visual.height) || window.innerHeight || 0,
    scale: (visual && visual.scale) || 1,
  };
  if (requestedClip !== null) {
    const right = Math.min(viewport.x + viewport.width, requestedClip.x + requestedClip.width);
    const bottom = Math.min(viewport.y + viewport.height, requestedClip.y + requestedClip.height);
    viewport.x = Math.max(viewport.x, requestedClip.x);
    viewport.y = Math.max(viewport.y, requestedClip.y);
    viewport.width = Math.max(0, right - viewport.x);
    viewport.height = Math.max(0, bottom - viewport.y);
  }

  const visibleBounds = (element) => {
    const style = window.getComputedStyle(element);
    if (style.visibility !== "visible" || style.display === "none" || style.pointerEvents === "none") return null;
    if (!(Number(style.opacity) > 0.01)) return null;
    for (const rect of element.getClientRects()) {
      if (rect.width <= 0 || rect.height <= 0) continue;
      if (rect.right > viewport.x && rect.bottom > viewport.y && rect.left < viewport.x + viewport.width &&
          rect.top < viewport.y + viewport.height) {
        return { x: rect.x, y: rect.y, width: rect.width, height: rect.height };
      }
    }
    return null;
  };
  const boundedText = (element) => {
    const parts = [];
    let length = 0;
    const pending = [element];
    while (pending.length > 0 && length < maximumNodeCharacters) {
      const node = pending.pop();
      if (node.nodeType === Node.TEXT_NODE) {
        const text = normalize(node.nodeValue);
        if (text !== "") {
          parts.push(text);
          length += text.length;
        }
        continue;
      }
      if (node.nodeType !== Node.ELEMENT_NODE && node.nodeType !== Node.DOCUMENT_FRAGMENT_NODE) continue;
      if (node !== element && node.nodeType === Node.ELEMENT_NODE &&
          (skippedTags.has(node.localName) || isExplicitlyHidden(node))) {
        continue;
      }
      const shadow = node.nodeType === Node.ELEMENT_NODE ? node.shadowRoot : null;
      if (shadow) pending.push(shadow);
      for (let index = node.childNodes.length - 1; index >= 0; index -= 1) pending.push(node.childNodes[index]);
    }
    return cutUnits(normalize(parts.join(" ")), maximumNodeCharacters);
  };
  const sensitiveValue = (element) => {
    if (element.localName !== "input") return false;
    if ((element.getAttribute("type") || "").toLowerCase() === "hidden") return true;
    const described = ["type", "autocomplete", "id", "name", "placeholder", "aria-label", "title"]
      .map((name) => element.getAttribute(name) || "")
      .join(" ");
    return sensitivePattern.test(described);
  };
  const attributesFor = (element) => {
    const attributes = {};
    for (const name of renderedAttributes) {
      if (name === "value" && sensitiveValue(element)) continue;
      const value = element.getAttribute(name);
      if (value !== null) attributes[name] = cutUnits(value, maximumCharacters);
    }
    for (const name of booleanAttributes) {
      if (element.hasAttribute(name)) attributes[name] = true;
    }
    return attributes;
  };
  const markupLength = (block, accepted) => {
    let line = "<" + block.tagName + ' node_id="' + block.localRef + '"';
    for (const [name, value] of Object.entries(block.attributes)) {
      line += " " + name + '="' + escapeMarkup(value === true ? "true" : value) + '"';
    }
    line += ">" + escapeMarkup(block.text) + "</" + block.tagName + ">";
    return line.length + (accepted > 0 ? 1 : 0);
  };
  const textOf = (element, interactive) => {
    if (!reviewerOnly) return boundedText(element);
    let text = "";
    try {
      text = normalize(element.innerText);
    } catch (error) {
      text = "";
    }
    if (text === "" && interactive) text = normalize(element.getAttribute("aria-label"));
    return cutUnits(text, maximumNodeCharacters);
  };

  const blocks = [];
  const truncationReasons = [];
  let examinedCandidateCount = 0;
  let serializedCharacters = 0;
  const stack = document.documentElement ? [document.documentElement] : [];
  while (stack.length > 0) {
    const element = stack.pop();
    if (!element || element.nodeType !== Node.ELEMENT_NODE) continue;
    if (skippedTags.has(element.localName) || isExplicitlyHidden(element)) continue;
    for (let index = element.children.length - 1; index >= 0; index -= 1) stack.push(element.children[index]);
    if (element.shadowRoot) {
      const shadowChildren = element.shadowRoot.children;
      for (let index = shadowChildren.length - 1; index >= 0; index -= 1) stack.push(shadowChildren[index]);
    }
    if (includeFrameElements && (element.localName === "iframe" || element.localName === "frame")) {
      const bounds = visibleBounds(element);
      if (bounds !== null) {
        if (frameElements.length >= maximumElements) {
          truncationReasons.push("elementLimit");
          break;
        }
        const localRef = referenceFor(element);
        state.refToElement.set(localRef, element);
        frameElements.push({
          localRef,
          bounds,
          size: {
            width: element.clientWidth > 0 ? element.clientWidth : bounds.width,
            height: element.clientHeight > 0 ? element.clientHeight : bounds.height,
          },
        });
      }
    }
    const interactive = isInteractive(element);
    if (!interactive && !(reviewerOnly && hasDirectText(element))) continue;
    const bounds = visibleBounds(element);
    if (bounds === null) continue;
    examinedCandidateCount += 1;
    if (blocks.length >= maximumElements) {
      truncationReasons.push("elementLimit");
      break;
    }
    const block = {
      localRef: referenceFor(element),
      tagName: element.localName,
      text: textOf(element, interactive),
      interactive,
      attributes: attributesFor(element),
      bounds,
    };
    const cost = markupLength(block, blocks.length);
    if (serializedCharacters + cost > maximumCharacters) {
      truncationReasons.push("characterLimit");
      break;
    }
    blocks.push(block);
    if (!reviewerOnly) state.refToElement.set(block.localRef, element);
    serializedCharacters += cost;
  }

  const result = {
    schemaVersion: 1,
    documentURL: String(document.location),
    title: String(document.title),
    viewport,
    blocks,
    examinedCandidateCount,
    emittedElementCount: blocks.length,
    serializedCharacters,
    truncationReasons,
  };
  if (includeFrameElements) result.frameElements = frameElements;
  return result;
})()
