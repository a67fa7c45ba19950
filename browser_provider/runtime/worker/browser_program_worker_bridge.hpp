#pragma once
// The worker's side of a program's browser calls: the native function the prelude calls, which sends
// each call to the coordinator as a "worker:browserCall" envelope and returns a promise at once; the
// answers that settle those promises in whatever order they come; and the wait for the program's end,
// reported as "worker:completed" or "worker:browserFailure".
//
// One thread: JavaScript runs only while the script is first evaluated and inside the resolve and reject
// calls of the wait loop, so the program advances only there.
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "browser_provider/runtime/worker/browser_program_worker_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "libs/javascript_engine/javascript_context.hpp"

namespace browser_provider {

class BrowserProgramWorkerBridge {
 public:
  static constexpr std::size_t kMaximumBrowserCalls = 64;
  static constexpr std::size_t kMaximumResultBytes = 1'048'576;

  struct PendingCall {
    javascript_engine::JavaScriptValue resolve;
    javascript_engine::JavaScriptValue reject;
  };

  // Defines the native call function on the context's global object. The context must outlive the bridge.
  BrowserProgramWorkerBridge(javascript_engine::JavaScriptContext& context, int inputDescriptor, int outputDescriptor);
  BrowserProgramWorkerBridge(const BrowserProgramWorkerBridge&) = delete;
  BrowserProgramWorkerBridge& operator=(const BrowserProgramWorkerBridge&) = delete;

  // Settles one pending call from a "worker:browserResult" frame.
  std::expected<void, BrowserProgramWorkerFailure> handleBrowserResult(const BrowserProgramJSONValue& frame);

  // Until the program has ended and its end is reported.
  std::expected<void, BrowserProgramWorkerFailure> awaitProgramEnd();

  std::size_t callCount() const { return callCount_; }
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  javascript_engine::JavaScriptValue browserCall(std::span<const javascript_engine::JavaScriptValue> arguments);
  // A promise already rejected with the serialized failure {"code","evidence"}.
  javascript_engine::JavaScriptValue rejectedCall(const BrowserProgramFailure& failure);
  // The UTF-8 text of a string value; nothing for another value or one with a lone surrogate.
  std::optional<std::string> textOf(std::span<const javascript_engine::JavaScriptValue> values, std::size_t index);
  // The string conversion of a global the wrapper set (empty when it has none); nothing for undefined.
  std::optional<std::string> outcomeText(std::string_view global);
  std::expected<void, BrowserProgramWorkerFailure> reportFailureText(const std::string& text);
  std::expected<bool, BrowserProgramWorkerFailure> awaitAnswer();

  javascript_engine::JavaScriptContext& context_;
  // Made before the program runs, so a program that replaces Promise or String cannot reach them.
  javascript_engine::JavaScriptValue makeSettlement_;
  javascript_engine::JavaScriptValue toText_;
  int inputDescriptor_;
  int outputDescriptor_;
  std::map<std::string, PendingCall, std::less<>> pending_;
  std::size_t callCount_ = 0;
};

// Writes {"kind":"worker:completed","result":<the result text's value>}.
std::expected<void, BrowserProgramWorkerFailure> writeProgramCompletion(std::string_view resultText,
                                                                        int outputDescriptor);

}  // namespace browser_provider
