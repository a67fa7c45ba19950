// The extension's side of the native host's local protocol: connect to the host, greet it with
// local:hello, answer the operator messages the broker sends through it (ping, the debugger, tabs, tab
// groups, history and downloads calls, subscriptions to debugger and downloads events) with the real
// chrome.* APIs, and connect again whenever the host goes away, as the real extension keeps its host
// running.
"use strict";

const hostName = "com.corvane.zurirevi.dursabar";
const reconnectDelayMilliseconds = 1000;
const browserInstanceId = crypto.randomUUID();
const apiProtocolVersion = "1.0.0";
const maxChunkBytes = 524288;
const maxMessageBytes = 67108864;
// A message is sent whole only well below the chunk limit: the host measures it as it encodes it,
// which may escape a little more than JSON.stringify does.
const wholeMessageBytes = maxChunkBytes / 2;
const asciiText = /^[\x00-\x7f]*$/;

function hello() {
  return {
    kind: "local:hello",
    transportVersion: "1.0.0",
    apiProtocolVersion,
    extensionVersion: chrome.runtime.getManifest().version,
    browserInstanceId,
    softwareId: "com.corvane.dursabar",
    maxChunkBytes,
    maxMessageBytes,
  };
}

// A refusal with one of the codes the broker tells apart.
class CallRefused extends Error {
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

// chrome.runtime.lastError texts as codes. A tab that no longer exists is TARGET_GONE whatever the API
// said about it (a closed tab's debugger is "not attached" by then).
function refusalOf(message) {
  if (/^No tab with (given )?id/i.test(message) || /^No target with given id/i.test(message) ||
      /^Detached while handling command/i.test(message)) {
    return new CallRefused("TARGET_GONE", message);
  }
  if (/^Another debugger is already attached/i.test(message)) return new CallRefused("BUSY", message);
  if (/^Debugger is not attached/i.test(message)) return new CallRefused("NOT_ATTACHED", message);
  return new CallRefused("API_ERROR", message);
}

async function tabExists(tabId) {
  try {
    await chrome.tabs.get(tabId);
    return true;
  } catch (error) {
    return false;
  }
}

// Runs a chrome.* call and turns its lastError into a refusal; `tabId` is the tab the call acts on.
async function chromeCall(call, tabId) {
  try {
    return await call();
  } catch (error) {
    const refusal = refusalOf(String(error && error.message ? error.message : error));
    if (refusal.code !== "TARGET_GONE" && Number.isInteger(tabId) && !(await tabExists(tabId))) {
      throw new CallRefused("TARGET_GONE", refusal.message);
    }
    throw refusal;
  }
}

function debuggeeOf(target) {
  if (!target || typeof target !== "object" || !Number.isInteger(target.tabId)) {
    throw new CallRefused("API_ERROR", "the debugger target must be an object with an integer tabId");
  }
  const debuggee = { tabId: target.tabId };
  if (target.sessionId !== undefined) {
    if (typeof target.sessionId !== "string") throw new CallRefused("API_ERROR", "sessionId must be a string");
    debuggee.sessionId = target.sessionId;
  }
  return debuggee;
}

// The event source as the broker reads it: the tab, and the child session or target it came from.
function sourceOf(source) {
  const copy = { tabId: source.tabId };
  if (typeof source.sessionId === "string") copy.sessionId = source.sessionId;
  if (typeof source.targetId === "string") copy.targetId = source.targetId;
  return copy;
}

// One native connection: its port, its subscriptions, the tabs it attached to, half-received chunks.
class HostConnection {
  constructor(port) {
    this.port = port;
    this.subscriptions = new Map();
    this.attachedTabs = new Set();
    this.assemblies = new Map();
    this.nextSubscription = 1;
    this.nextMessage = 1;
    this.closed = false;
  }

  // Operator messages carry the API protocol version the host published; a pong is the host's own
  // liveness probe and goes as it came.
  send(message) {
    if (this.closed) return;
    const stamped =
      message.kind === "api:pong" ? message : Object.assign({ protocolVersion: apiProtocolVersion }, message);
    const text = JSON.stringify(stamped);
    // Most answers are ASCII, whose UTF-8 bytes are its characters: those are measured and cut as they are.
    const bytes = asciiText.test(text) ? null : new TextEncoder().encode(text);
    const length = bytes ? bytes.length : text.length;
    try {
      if (length <= wholeMessageBytes) {
        this.port.postMessage({ kind: "local:message", message: stamped });
        return;
      }
      const messageId = "extension-" + this.nextMessage++;
      for (let start = 0, sequence = 0; start < length; start += maxChunkBytes, ++sequence) {
        const end = Math.min(start + maxChunkBytes, length);
        this.port.postMessage({
          kind: "local:chunk",
          messageId,
          sequence,
          final: end === length,
          data: bytes ? base64Of(bytes.subarray(start, end)) : btoa(text.slice(start, end)),
        });
      }
    } catch (error) {
      // The port closed meanwhile; onDisconnect cleans up.
    }
  }

  receive(frame) {
    if (!frame || typeof frame !== "object") return;
    if (frame.kind === "local:message") {
      this.handle(frame.message);
    } else if (frame.kind === "local:chunk") {
      const parts = this.assemblies.get(frame.messageId) || [];
      parts.push(bytesOfBase64(frame.data));
      if (!frame.final) {
        this.assemblies.set(frame.messageId, parts);
        return;
      }
      this.assemblies.delete(frame.messageId);
      let message;
      try {
        message = JSON.parse(new TextDecoder().decode(joined(parts)));
      } catch (error) {
        // The host joins what it chunks from valid JSON; anything else has no request to answer.
        return;
      }
      this.handle(message);
    }
  }

  async handle(message) {
    if (!message || typeof message !== "object") return;
    const requestId = message.requestId;
    try {
      if (message.kind === "api:ping") {
        this.send({ kind: "api:pong", requestId });
      } else if (message.kind === "api:call") {
        const args = Array.isArray(message.args) ? message.args : [];
        const result = await this.call(message.namespace, message.method, args);
        const answer = { kind: "api:result", requestId };
        if (result !== undefined && result !== null) answer.result = result;
        this.send(answer);
      } else if (message.kind === "api:subscribe") {
        this.send(this.subscribe(message.namespace, message.event, requestId));
      } else if (message.kind === "api:unsubscribe") {
        if (!this.subscriptions.delete(message.subscriptionId)) {
          throw new CallRefused("API_ERROR", "no subscription " + message.subscriptionId);
        }
        this.send({ kind: "api:unsubscribed", requestId, subscriptionId: message.subscriptionId });
      }
    } catch (error) {
      const refusal = error instanceof CallRefused ? error : new CallRefused("API_ERROR", String(error));
      this.send({ kind: "api:error", requestId, code: refusal.code, message: refusal.message });
    }
  }

  async call(namespace, method, args) {
    if (namespace === "debugger") return this.debuggerCall(method, args);
    if (namespace === "tabs" && method === "get") return chromeCall(() => chrome.tabs.get(args[0]), args[0]);
    if (namespace === "tabs" && method === "query") return chromeCall(() => chrome.tabs.query(args[0] || {}));
    if (namespace === "tabs" && method === "create") return chromeCall(() => chrome.tabs.create(args[0] || {}));
    if (namespace === "tabs" && method === "remove") return chromeCall(() => chrome.tabs.remove(args[0]), args[0]);
    if (namespace === "tabs" && method === "group") return chromeCall(() => chrome.tabs.group(args[0]));
    if (namespace === "tabs" && method === "ungroup") return chromeCall(() => chrome.tabs.ungroup(args[0]), args[0]);
    if (namespace === "tabGroups" && method === "get") return chromeCall(() => chrome.tabGroups.get(args[0]));
    if (namespace === "tabGroups" && method === "update") {
      return chromeCall(() => chrome.tabGroups.update(args[0], args[1] || {}));
    }
    if (namespace === "windows" && method === "getAll") return chromeCall(() => chrome.windows.getAll(args[0] || {}));
    if (namespace === "history" && method === "search") return chromeCall(() => chrome.history.search(args[0] || {}));
    if (namespace === "downloads" && method === "search") {
      return chromeCall(() => chrome.downloads.search(args[0] || {}));
    }
    if (namespace === "downloads" && method === "download") {
      return chromeCall(() => chrome.downloads.download(args[0] || {}));
    }
    throw new CallRefused("METHOD_NOT_FOUND", "no method " + namespace + "." + method);
  }

  async debuggerCall(method, args) {
    if (method === "getCapabilities") return { flatSessionRouting: "flat-session-v1", maximumSessionIdBytes: 1024 };
    const debuggee = debuggeeOf(args[0]);
    if (method === "attach") {
      const version = String(args[1] || "1.3");
      await chromeCall(() => chrome.debugger.attach({ tabId: debuggee.tabId }, version), debuggee.tabId);
      this.attachedTabs.add(debuggee.tabId);
      return null;
    }
    if (method === "detach") {
      await chromeCall(() => chrome.debugger.detach({ tabId: debuggee.tabId }), debuggee.tabId);
      this.attachedTabs.delete(debuggee.tabId);
      return null;
    }
    if (method === "sendCommand") {
      if (typeof args[1] !== "string") throw new CallRefused("API_ERROR", "the command method must be a string");
      const command = () => chrome.debugger.sendCommand(debuggee, args[1], args[2] || {});
      const result = await chromeCall(command, debuggee.tabId);
      return result === undefined ? {} : result;
    }
    throw new CallRefused("METHOD_NOT_FOUND", "no method debugger." + method);
  }

  subscribe(namespace, event, requestId) {
    const known = { debugger: ["onEvent", "onDetach"], downloads: ["onCreated", "onChanged"] };
    if (!known[namespace] || !known[namespace].includes(event)) {
      throw new CallRefused("METHOD_NOT_FOUND", "no event " + namespace + "." + event);
    }
    const subscriptionId = "subscription-" + this.nextSubscription++;
    this.subscriptions.set(subscriptionId, { namespace, event });
    return { kind: "api:subscribed", requestId, namespace, event, subscriptionId };
  }

  emit(namespace, event, args) {
    for (const [subscriptionId, subscription] of this.subscriptions) {
      if (subscription.namespace === namespace && subscription.event === event) {
        this.send({ kind: "api:event", namespace, event, subscriptionId, args });
      }
    }
  }

  // The host went: what this connection attached is let go, so the next host finds the tabs free.
  close() {
    this.closed = true;
    this.subscriptions.clear();
    for (const tabId of this.attachedTabs) chrome.debugger.detach({ tabId }).catch(() => {});
    this.attachedTabs.clear();
  }
}

// The engine's own base64 where it has it: a 512 KiB chunk through a binary string costs several times more.
const nativeBase64 = typeof Uint8Array.prototype.toBase64 === "function" && typeof Uint8Array.fromBase64 === "function";

function base64Of(bytes) {
  if (nativeBase64) return bytes.toBase64();
  let binary = "";
  for (let start = 0; start < bytes.length; start += 32768) {
    binary += String.fromCharCode.apply(null, bytes.subarray(start, start + 32768));
  }
  return btoa(binary);
}

function bytesOfBase64(text) {
  if (nativeBase64) return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; ++index) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

function joined(parts) {
  const whole = new Uint8Array(parts.reduce((total, part) => total + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    whole.set(part, offset);
    offset += part.length;
  }
  return whole;
}

let current = null;

// Listeners are registered once, at the top level, so that a woken service worker gets every event.
chrome.debugger.onEvent.addListener((source, method, params) => {
  if (!current || !Number.isInteger(source.tabId)) return;
  current.emit("debugger", "onEvent", [sourceOf(source), method, params || {}]);
});
chrome.debugger.onDetach.addListener((source, reason) => {
  if (!current || !Number.isInteger(source.tabId)) return;
  current.attachedTabs.delete(source.tabId);
  current.emit("debugger", "onDetach", [{ tabId: source.tabId }, String(reason)]);
});
chrome.downloads.onCreated.addListener((item) => {
  if (current) current.emit("downloads", "onCreated", [item]);
});
chrome.downloads.onChanged.addListener((delta) => {
  if (current) current.emit("downloads", "onChanged", [delta]);
});

function connect() {
  const port = chrome.runtime.connectNative(hostName);
  const connection = new HostConnection(port);
  current = connection;
  port.onMessage.addListener((frame) => connection.receive(frame));
  port.onDisconnect.addListener(() => {
    // Reading lastError marks it as seen; the host's exit is expected here.
    void chrome.runtime.lastError;
    connection.close();
    if (current === connection) current = null;
    setTimeout(connect, reconnectDelayMilliseconds);
  });
  port.postMessage(hello());
}

connect();
