// The page side of the clipboard bridge: navigator.clipboard's four operations sent as JSON requests
// through the DevTools binding, answered by the broker through `respond`. Injected for every new document
// of the tab and run at once in the current ones; the native side appends the quoted binding name and ")".
(function (bindingName) {
  "use strict";
  const bridgeProperty = "__dursaBarClipboardBridge";
  const previous = window[bridgeProperty];
  if (previous && previous.bindingName === bindingName) return;
  if (window !== window.top) {
    // Only the main frame's documents reach the program's clipboard: a frame's own scripts never see the
    // binding. The browser may expose it after this runs, so the name is taken for good rather than deleted.
    Object.defineProperty(window, bindingName, { value: undefined, writable: false, configurable: false });
    return;
  }
  if (previous && typeof previous.cleanup === "function") previous.cleanup();
  const binding = window[bindingName];
  if (typeof binding !== "function") throw new Error("Corvane Talvo clipboard bridge is unavailable");
  // Frames loaded before the bridge came hold the binding too; the ones this document may reach lose it.
  (function takeFromFrames(parent) {
    for (let i = 0; i < parent.frames.length; i += 1) {
      const frame = parent.frames[i];
      try {
        delete frame[bindingName];
      } catch (error) {
        // Another origin's frame: out of this document's reach.
      }
      takeFromFrames(frame);
    }
  })(window);

  const pageClipboard = navigator.clipboard;
  const ownClipboardDescriptor = Object.getOwnPropertyDescriptor(navigator, "clipboard");
  const pending = new Map();
  let sequence = 0;
  let clipboardInUse = null;

  function request(operation, items) {
    return new Promise((resolve, reject) => {
      sequence += 1;
      const id = sequence;
      pending.set(id, { resolve, reject });
      const message = items === undefined ? { id, operation } : { id, items, operation };
      try {
        binding(JSON.stringify(message));
      } catch (error) {
        pending.delete(id);
        reject(error instanceof Error ? error : new Error(String(error)));
      }
    });
  }

  function bytesOfBase64(text) {
    const raw = atob(typeof text === "string" ? text : "");
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i += 1) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  function entryBlob(entry) {
    const content = typeof entry.text === "string" ? entry.text : bytesOfBase64(entry.base64);
    return new Blob([content], { type: entry.mime_type });
  }

  function pageItem(item) {
    const entries = Array.isArray(item.entries) ? item.entries : [];
    const presentationStyle = typeof item.presentation_style === "string" ? item.presentation_style : "unspecified";
    if (typeof ClipboardItem === "function") {
      const data = {};
      for (const entry of entries) data[entry.mime_type] = entryBlob(entry);
      return new ClipboardItem(data, { presentationStyle });
    }
    return {
      types: entries.map((entry) => entry.mime_type),
      presentationStyle,
      async getType(type) {
        const entry = entries.find((candidate) => candidate.mime_type === type);
        if (!entry) throw new DOMException("No clipboard entry for " + type, "NotFoundError");
        return entryBlob(entry);
      },
    };
  }

  async function base64OfBlob(blob) {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let binary = "";
    for (let i = 0; i < bytes.length; i += 32768) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
    }
    return btoa(binary);
  }

  async function requestItem(item) {
    const entries = [];
    for (const type of item.types) {
      const value = await item.getType(type);
      const blob = value instanceof Blob ? value : new Blob([String(value)], { type });
      if (type.startsWith("text/")) entries.push({ mime_type: type, text: await blob.text() });
      else entries.push({ mime_type: type, base64: await base64OfBlob(blob) });
    }
    return { entries, presentation_style: item.presentationStyle || "unspecified" };
  }

  function checkReceiver(receiver) {
    if (receiver !== clipboardInUse) throw new TypeError("Illegal invocation");
  }

  const operations = {
    async read() {
      checkReceiver(this);
      return (await request("read")).map(pageItem);
    },
    async readText() {
      checkReceiver(this);
      for (const item of await request("read")) {
        const entries = item && Array.isArray(item.entries) ? item.entries : [];
        const text = entries.find((entry) => entry && entry.mime_type === "text/plain");
        if (text) return typeof text.text === "string" ? text.text : "";
      }
      return "";
    },
    async write(...given) {
      checkReceiver(this);
      if (given.length === 0) throw new TypeError("Failed to execute 'write' on 'Clipboard': 1 argument required");
      const items = [];
      for (const item of given[0]) items.push(await requestItem(item));
      if (items.length > 0) await request("write", items);
    },
    async writeText(...given) {
      checkReceiver(this);
      if (given.length === 0) {
        throw new TypeError("Failed to execute 'writeText' on 'Clipboard': 1 argument required");
      }
      const entry = { mime_type: "text/plain", text: String(given[0]) };
      await request("write", [{ entries: [entry], presentation_style: "unspecified" }]);
    },
  };
  const operationNames = Object.keys(operations);
  const replacement = {
    ...operations,
    addEventListener() {},
    removeEventListener() {},
    dispatchEvent() {
      return true;
    },
  };

  // What was patched, to be put back: {owner, name, descriptor} with the descriptor before patching.
  const patched = [];
  let clipboardGetter = null;

  function restore(saved) {
    for (const { owner, name, descriptor } of saved.reverse()) {
      const current = Object.getOwnPropertyDescriptor(owner, name);
      // A property the page has replaced since is the page's now.
      if (!current || current.value !== operations[name]) continue;
      if (descriptor) Object.defineProperty(owner, name, descriptor);
      else delete owner[name];
    }
  }

  function patch(owner) {
    const saved = [];
    try {
      for (const name of operationNames) {
        saved.push({ owner, name, descriptor: Object.getOwnPropertyDescriptor(owner, name) });
        Object.defineProperty(owner, name, {
          value: operations[name],
          configurable: true,
          enumerable: true,
          writable: true,
        });
      }
    } catch (error) {
      restore(saved);
      return false;
    }
    patched.push(...saved);
    return true;
  }

  const prototype = pageClipboard ? Object.getPrototypeOf(pageClipboard) : null;
  const prototypeHasAll = prototype !== null && operationNames.every((name) => typeof prototype[name] === "function");
  if (pageClipboard && (patch(pageClipboard) || (prototypeHasAll && patch(prototype)))) {
    clipboardInUse = pageClipboard;
  } else {
    clipboardGetter = function clipboard() {
      return replacement;
    };
    Object.defineProperty(navigator, "clipboard", { configurable: true, get: clipboardGetter });
    clipboardInUse = replacement;
  }

  function cleanup() {
    const current = window[bridgeProperty];
    if (!current || current.bindingName !== bindingName) return;
    for (const { reject } of pending.values()) reject(new Error("Corvane Talvo clipboard bridge was removed"));
    pending.clear();
    if (clipboardGetter) {
      const now = Object.getOwnPropertyDescriptor(navigator, "clipboard");
      if (now && now.get === clipboardGetter) {
        if (ownClipboardDescriptor) Object.defineProperty(navigator, "clipboard", ownClipboardDescriptor);
        else delete navigator.clipboard;
      }
    } else {
      restore(patched);
    }
    delete window[bridgeProperty];
    if (window[bindingName] === binding) delete window[bindingName];
  }

  function respond(text) {
    let answer;
    try {
      answer = JSON.parse(text);
    } catch (error) {
      return;
    }
    if (!answer || typeof answer !== "object" || !pending.has(answer.id)) return;
    const { resolve, reject } = pending.get(answer.id);
    pending.delete(answer.id);
    if (answer.ok === true) resolve(Array.isArray(answer.items) ? answer.items : []);
    else reject(new Error(typeof answer.error === "string" ? answer.error : "Clipboard request failed"));
  }

  // The native side calls this once at installation to learn which context is the main frame's page.
  function probe(text) {
    binding(JSON.stringify({ probe: String(text) }));
  }

  window[bridgeProperty] = { bindingName, cleanup, probe, respond };
})(
