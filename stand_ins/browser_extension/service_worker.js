// The extension's side of the native host's local protocol, as the host's tests need it: connect to the
// host, greet it with local:hello, answer api:ping with api:pong, and connect again whenever the host
// goes away, as the real extension keeps its host running.
"use strict";

const hostName = "com.corvane.zurirevi.dursabar";
const reconnectDelayMilliseconds = 1000;
const browserInstanceId = crypto.randomUUID();

function hello() {
  return {
    kind: "local:hello",
    transportVersion: "1.0.0",
    apiProtocolVersion: "1.0.0",
    extensionVersion: chrome.runtime.getManifest().version,
    browserInstanceId,
    softwareId: "com.corvane.dursabar",
    maxChunkBytes: 524288,
    maxMessageBytes: 67108864,
  };
}

function answer(message) {
  if (message && message.kind === "api:ping") {
    return { kind: "api:pong", requestId: message.requestId };
  }
  return null;
}

function connect() {
  const port = chrome.runtime.connectNative(hostName);
  port.onMessage.addListener((frame) => {
    if (!frame || frame.kind !== "local:message") return;
    const reply = answer(frame.message);
    if (reply) port.postMessage({ kind: "local:message", message: reply });
  });
  port.onDisconnect.addListener(() => {
    // Reading lastError marks it as seen; the host's exit is expected here.
    void chrome.runtime.lastError;
    setTimeout(connect, reconnectDelayMilliseconds);
  });
  port.postMessage(hello());
}

connect();
