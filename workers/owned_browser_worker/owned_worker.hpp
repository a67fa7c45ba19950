#pragma once
// OwnedWorker: the owned-browser worker's session. The host sends a trusted bootstrap script in
// "initialize"; the worker evaluates it with three natives in a fresh JavaScript context and keeps the
// two entry points it exposes, `execute` and `receive`. It then runs programs one at a time ("execute"),
// passes host results to them ("hostResult") and forwards the bootstrap's events (host calls, output,
// completion) to the host, each checked against a closed key set and the session's bookkeeping. Any
// violation writes one report and ends the process: a confused session never continues.
//
// Everything runs on the main thread; bootstrap events arrive from inside the JavaScript calls and are
// handled (and forwarded) before the native returns.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>

#include "foundation/concurrency/clock.hpp"
#include "foundation/json/json.hpp"
#include "libs/javascript_engine/javascript_context.hpp"
#include "workers/owned_browser_worker/owned_worker_input.hpp"
#include "workers/owned_browser_worker/owned_worker_output.hpp"
#include "workers/owned_browser_worker/owned_worker_protocol.hpp"

namespace workers {

using javascript_engine::JavaScriptContext;
using javascript_engine::JavaScriptValue;

class OwnedWorker : public std::enable_shared_from_this<OwnedWorker> {
 public:
  static constexpr std::size_t kMaximumCodeBytes = 1'048'576;
  static constexpr std::size_t kMaximumCallIdentifiers = 4'096;
  static constexpr std::size_t kMaximumPendingHostCalls = 256;
  static constexpr std::size_t kMaximumIssuedRequestIdentifiers = 65'536;

  // Records the clock origins now (`timeOrigin`: the wall clock in milliseconds since 1970, with
  // fraction). Nothing when the JavaScript context cannot be made.
  static std::shared_ptr<OwnedWorker> create(const foundation::Clock& clock, double timeOrigin, OwnedWorkerOutput& output);

  // Returns when the session goes on; otherwise ends the process.
  void handle(const OwnedWorkerInputEvent& event);

 private:
  OwnedWorker(const foundation::Clock& clock, double timeOrigin, OwnedWorkerOutput& output,
              std::unique_ptr<JavaScriptContext> context);

  void handleLine(std::string_view line);
  void handleEndOfInput(bool unterminated);
  void initialize(const foundation::JsonObject& message);
  void execute(const foundation::JsonObject& message);
  void deliverHostResult(const foundation::JsonObject& message);
  void shutdown(const foundation::JsonObject& message);

  void defineBootstrapNatives();
  void handleBootstrapEvent(const JavaScriptValue& text);
  void acceptHostCall(const foundation::JsonObject& event);
  void acceptOutput(const foundation::JsonObject& event);
  void acceptCompletion(const foundation::JsonObject& event, std::string_view kind);
  void forward(const foundation::JsonObject& event);

  void callBootstrap(const JavaScriptValue& function, std::span<const JavaScriptValue> arguments);
  [[noreturn]] void failProtocol(OwnedWorkerProtocolReason reason);
  [[noreturn]] void failProgram(foundation::JsonObject error);
  JavaScriptValue text(std::string_view utf8);

  foundation::Clock::TimePoint performanceOrigin_;
  double performanceTimeOrigin_;
  const foundation::Clock& clock_;
  OwnedWorkerOutput& output_;
  std::unique_ptr<JavaScriptContext> context_;
  std::optional<JavaScriptValue> bootstrap_;
  std::optional<JavaScriptValue> execute_;
  std::optional<JavaScriptValue> receive_;
  std::optional<std::string> active_;
  // Ordered: a worker-made report lists the pending ids in ascending order.
  std::set<std::string, std::less<>> pending_;
  std::unordered_set<std::string> issued_;
  std::unordered_set<std::string> calls_;
  bool poisoned_ = false;
  bool initializing_ = false;
};

}  // namespace workers
