#pragma once
// A page for the delivery tests: it provides `window.WayfernConversationNative` and keeps what
// arrived in `window.page`. Each call takes its answer from `page.answers` (true when empty): a value
// is returned as it is, "throw" throws, "hold" returns a promise the test settles with
// `page.release(value)`. Frames of a transfer are joined as bytes in index order, then decoded.
#include <string>

namespace wayfern::testing {

inline const std::string kScriptedTestPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>page</title></head><body>
<script>
window.page = {
  answers: [], received: [], frames: [], resets: [], held: [], calls: 0,
  answer() {
    this.calls++;
    const next = this.answers.length ? this.answers.shift() : true;
    if (next === "throw") throw new Error("refused by the test page");
    if (next === "hold") return new Promise((resolve) => this.held.push(resolve));
    return next;
  },
  release(value) { const resolve = this.held.shift(); resolve(value); },
  types() { return this.received.map((entry) => entry.message.type); },
};
const transfers = new Map();
window.WayfernConversationNative = {
  receiveJSON(generation, transferEpoch, json) {
    const answer = page.answer();
    page.received.push({ generation, transferEpoch, message: JSON.parse(json), framed: 0 });
    return answer;
  },
  receiveFrame(frame) {
    const answer = page.answer();
    page.frames.push({ transferID: frame.transferID, index: frame.index, count: frame.count, bytes: frame.base64.length });
    const parts = transfers.get(frame.transferID) || [];
    parts[frame.index] = Uint8Array.from(atob(frame.base64), (c) => c.charCodeAt(0));
    transfers.set(frame.transferID, parts);
    if (parts.filter(Boolean).length === frame.count) {
      transfers.delete(frame.transferID);
      const bytes = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
      let offset = 0;
      for (const part of parts) { bytes.set(part, offset); offset += part.length; }
      page.received.push({ generation: frame.generation, transferEpoch: frame.transferEpoch,
                           message: JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes)), framed: frame.count });
    }
    return answer;
  },
  resetTransfers(generation, currentEpoch, nextEpoch) {
    page.resets.push({ generation, currentEpoch, nextEpoch });
    return page.answer();
  },
};
</script></body></html>)HTML";

}  // namespace wayfern::testing
