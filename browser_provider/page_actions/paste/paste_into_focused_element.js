// Called on the tab's main document with the page arguments of a paste: a cancellable paste event carrying
// the items goes to the deepest focused element, and when the page lets it pass the text is inserted the
// way a user's paste would insert it.
async function (request) {
  "use strict";
  const elementPrototype = Element.prototype;
  const localNameOf = Object.getOwnPropertyDescriptor(elementPrototype, "localName")?.get;
  const namespaceOf = Object.getOwnPropertyDescriptor(elementPrototype, "namespaceURI")?.get;
  if (typeof localNameOf !== "function" || typeof namespaceOf !== "function") {
    throw new Error("Corvane Talvo virtual clipboard requires native DOM getters");
  }
  const htmlNamespace = "http://www.w3.org/1999/xhtml";
  const isHTML = (element, name) =>
    namespaceOf.call(element) === htmlNamespace && (name === undefined || localNameOf.call(element) === name);

  const deepestFocused = (document) => {
    let active = document.activeElement;
    if (!active) return document.body;
    for (;;) {
      if (active.shadowRoot && active.shadowRoot.activeElement) {
        active = active.shadowRoot.activeElement;
        continue;
      }
      if (!isHTML(active, "iframe") && !isHTML(active, "frame")) return active;
      let inner = null;
      try {
        inner = active.contentDocument;
      } catch (error) {
        return active;
      }
      if (!inner || !inner.activeElement) return active;
      active = inner.activeElement;
    }
  };
  const target = deepestFocused(this);
  const items = Array.isArray(request.clipboardItems) ? request.clipboardItems : [];
  if (items.length === 0) throw new Error("Corvane Talvo virtual clipboard has no data to paste");

  const entries = items.flatMap((item) => (Array.isArray(item.entries) ? item.entries : []));
  const firstText = (type) => {
    const found = entries.find((entry) => entry.mime_type === type && typeof entry.text === "string");
    return found ? found.text : "";
  };
  const plainText = firstText("text/plain");
  const html = request.richTextFallback ? firstText("text/html") : "";

  const insert = () => {
    if (!target) return;
    const isInput = isHTML(target, "input");
    if (isInput || isHTML(target, "textarea")) {
      if (target.disabled || target.readOnly || plainText === "") return;
      let replaced = false;
      try {
        if (typeof target.selectionStart === "number" && typeof target.selectionEnd === "number") {
          target.setRangeText(plainText, target.selectionStart, target.selectionEnd, "end");
          replaced = true;
        }
      } catch (error) {
        replaced = false;
      }
      if (!replaced) {
        const value = request.replaceInputValue ? plainText : target.value + plainText;
        const prototype = isInput ? HTMLInputElement.prototype : HTMLTextAreaElement.prototype;
        const nativeSetter = Object.getOwnPropertyDescriptor(prototype, "value").set;
        if (Object.getOwnPropertyDescriptor(target, "value")) {
          nativeSetter.call(target, value);
        } else {
          target.value = value;
        }
      }
      target.dispatchEvent(new Event("input", { bubbles: true }));
      return;
    }
    if (!isHTML(target)) return;
    if (!target.isContentEditable && !target.closest("[contenteditable=true]")) return;
    target.focus();
    const document = target.ownerDocument;
    if (html !== "") {
      document.execCommand("insertHTML", false, html);
    } else if (plainText !== "") {
      document.execCommand("insertText", false, plainText);
    }
  };

  const view = (target && target.ownerDocument && target.ownerDocument.defaultView) || window;
  if (typeof view.DataTransfer !== "function" || typeof view.ClipboardEvent !== "function") {
    insert();
    return {};
  }
  const data = new view.DataTransfer();
  for (const entry of entries) {
    if (typeof entry.text === "string") {
      data.setData(entry.mime_type, entry.text);
      continue;
    }
    const binary = atob(String(entry.base64));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    const subtype = String(entry.mime_type).split("/")[1] || "bin";
    data.items.add(new view.File([bytes], "clipboard." + subtype, { type: entry.mime_type }));
  }
  const event = new view.ClipboardEvent("paste", {
    bubbles: true,
    cancelable: true,
    composed: true,
    clipboardData: data,
  });
  if ((target || this.body).dispatchEvent(event)) insert();
  return {};
}
