#pragma once
// For tests: the owned browser runtime's side of a real owned-browser worker process, started over three
// pipes and spoken to in lines. Every read has a deadline.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "libs/program_runtime/worker/testing/worker_process_peer.hpp"
#include "platform/child_process.hpp"

namespace workers::testing {

class OwnedBrowserWorkerPeer : public program_runtime::testing::WorkerProcessPeer {
 public:
  static const std::string& workerPath() { return foundation::testing::buildPath("CT_OWNED_BROWSER_WORKER"); }
  // The test build with 2 s of CPU time and 128 MiB resident.
  static const std::string& lowLimitsWorkerPath() {
    return foundation::testing::buildPath("CT_OWNED_BROWSER_WORKER_LOW_LIMITS");
  }

  OwnedBrowserWorkerPeer() : OwnedBrowserWorkerPeer(workerPath(), {}) {}
  // Through another program that ends by running the worker (a shell setting limits first, say).
  OwnedBrowserWorkerPeer(const platform::ExecutableFile& program, const std::vector<std::string>& arguments)
      : program_runtime::testing::WorkerProcessPeer(program, arguments), output_(process().standardOutput()), errors_(process().standardError()) {}

  bool send(const foundation::JsonObject& message) { return sendBytes(foundation::writeJson(foundation::Json(message)).value() + "\n"); }

  // The next line as written, without its line feed.
  std::optional<std::string> readLineText(std::chrono::milliseconds timeout = kDefaultTimeout) {
    return output_.readLine(timeout);
  }

  std::optional<foundation::JsonObject> readLine(std::chrono::milliseconds timeout = kDefaultTimeout) {
    const auto line = readLineText(timeout);
    if (!line) return std::nullopt;
    auto parsed = foundation::readJson(*line);
    if (!parsed || !parsed->ifObject()) return std::nullopt;
    return std::move(*parsed->ifObject());
  }

  // "initialize" with `source` and its answer; true when that was "ready".
  bool initialize(std::string_view source) {
    if (!send({{"kind", "initialize"}, {"source", std::string(source)}})) return false;
    return readLineText() == R"({"kind":"ready","protocolVersion":"corvane-talvo-owned-worker-v1"})";
  }

  bool execute(std::string_view callId, std::string_view code) {
    return send({{"kind", "execute"}, {"callId", std::string(callId)}, {"code", std::string(code)}});
  }

  bool answer(const foundation::JsonObject& hostCall, bool succeeded, foundation::Json payload) {
    return send({{"kind", "hostResult"}, {"callId", hostCall.at("callId")}, {"requestId", hostCall.at("requestId")},
                 {"succeeded", succeeded}, {"payload", std::move(payload)}});
  }

  // Everything the worker writes to standard error until it ends.
  std::string standardErrorToEnd() { return errors_.readToEnd(kDefaultTimeout).value_or("<no end>"); }

 private:
  foundation::testing::PipeReader output_;
  foundation::testing::PipeReader errors_;
};

inline constexpr platform::ChildTermination ownedWorkerExit(int status) {
  return {platform::ChildTermination::Kind::exited, status};
}

// The protocol-error report with `reason`, as the worker writes it.
inline std::string protocolErrorLine(std::string_view reason) {
  const foundation::JsonObject error{{"code", "browserProgram.workerProtocolInvalid"},
                                     {"decisionRequired", true},
                                     {"evidence", foundation::JsonObject{{"reason", std::string(reason)}}}};
  return foundation::writeJson(foundation::Json(foundation::JsonObject{{"kind", "protocolError"}, {"error", error}})).value();
}

// A bootstrap as the runtime's would be, small: a program is the body of an async function given `api`;
// `api.host(method, params[, requestId])` makes a host call and resolves with its payload (rejects when it
// failed); `api.output(content)` sends output; `api.send(event)` sends any event (an object, or a text as
// it stands); `api.now()` and `api.origin` are the clock natives. The program's value completes the call
// ("complete"), its exception fails it ("failed"); code that does not compile throws from `execute`.
inline constexpr std::string_view kTestBootstrap = R"js((() => {
  const send = __dursa_native_send;
  const now = __dursa_native_monotonic_now;
  const origin = __dursa_native_time_origin;
  const waiting = new Map();
  let current = null;
  let sequence = 0;
  const api = {
    host(method, params, requestId = current + ':' + (++sequence)) {
      send(JSON.stringify({kind: 'hostCall', callId: current, requestId, method, params}));
      return new Promise((resolve, reject) => waiting.set(requestId, {resolve, reject}));
    },
    output(content) { send(JSON.stringify({kind: 'output', callId: current, content})); },
    send(event) { send(typeof event === 'string' ? event : JSON.stringify(event)); },
    now,
    origin,
    get callId() { return current; },
  };
  return {
    execute(callId, code) {
      current = callId;
      const program = new Function('api', '"use strict"; return (async () => {' + code + '\n})();');
      program(api).then(
        result => send(JSON.stringify({kind: 'complete', callId, result: result === undefined ? null : result})),
        error => send(JSON.stringify({kind: 'failed', callId, error: {message: String(error)}})));
    },
    receive(callId, requestId, succeeded, payload) {
      const entry = waiting.get(requestId);
      waiting.delete(requestId);
      (succeeded ? entry.resolve : entry.reject)(payload);
    },
  };
})())js";

}  // namespace workers::testing
