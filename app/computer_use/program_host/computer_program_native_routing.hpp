#pragma once
// What the worker host asks for one native request of a program, and what it gets back. The router of
// the native methods implements `ComputerProgramNativeRouting`; the host neither knows nor names the
// methods. A router that cannot serve a request answers a typed failure, which the tool turns into the
// failed native result the program sees; it never pretends a call succeeded.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/tool_values/computer_tool_content_item.hpp"
#include "app/computer_use/tool_values/computer_vision_service_selection.hpp"
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// One "native" message of the worker, validated.
struct ComputerProgramNativeRequest {
  std::string method;
  foundation::Json arguments;
  foundation::Json windowTarget;  // null or the worker's window target object, unchanged
  bool emit = true;
  bool disableDiffing = false;
};

// The execution a request belongs to: what the native calls attribute their effects to.
struct ComputerProgramExecutionContext {
  foundation::Uuid programID;
  ComputerToolCallScope scope;
  std::optional<ComputerVisionServiceSelection> visionServiceSelection;
};

// The answer of one native call, as the host projects and emits it.
struct ComputerProgramNativeReply {
  foundation::Json value;
  bool success = false;
  std::vector<ComputerToolContentItem> content;
  bool isAction = false;
  std::optional<std::uint32_t> fullAXWindowID;
  bool requiresAttention = false;
  foundation::Json windowBinding;
  foundation::Json applicationInstructions;
  std::optional<foundation::Json> actionWindowFeedback;
  std::optional<foundation::Json> postObservationWindowFeedback;
  std::optional<std::string> imageData;

  // {"error": code, "decisionRequired": true}, success false, every other field empty.
  static ComputerProgramNativeReply failure(std::string code);
};

// Serves one native request of the running program. An exception ends the execution.
using ComputerProgramNativeHandler =
    std::function<boost::asio::awaitable<ComputerProgramNativeReply>(ComputerProgramNativeRequest)>;

FOUNDATION_NAMED_ENUM(ComputerProgramNativeRoutingFailure,
  unavailable,     // nothing serves the method here
  internalFailure  // the method's owner produced no answer
);

class ComputerProgramNativeRouting {
 public:
  virtual ~ComputerProgramNativeRouting() = default;

  virtual boost::asio::awaitable<std::expected<ComputerProgramNativeReply, ComputerProgramNativeRoutingFailure>> route(
      ComputerProgramNativeRequest request, ComputerProgramExecutionContext context) = 0;
  // The text programs and the model read for a result value.
  virtual std::string renderText(const foundation::Json& value) const;
  // A text naming only what changed between two complete observations of `windowID`, or nothing when
  // none can be made (the full observation is then emitted).
  virtual std::optional<std::string> changeSummary(const foundation::Json& previous, const foundation::Json& current,
                                                   std::uint32_t windowID) const;
  // What the native side keeps for a turn, dropped when it ended; and for every scope when the runtime
  // stopped. Nothing by default.
  virtual boost::asio::awaitable<void> releaseTurn(ComputerToolCallScope turn);
  virtual boost::asio::awaitable<void> releaseAll();
  // When the tool discards a thread's program state: `stopThread` ends what the thread's programs keep
  // going (menu watches, settles, region scans and their continuations, accessibility enablement), also
  // while one of its programs still runs; `releaseThread` does that and forgets the thread's element
  // aliases, once none of its programs runs. Nothing by default.
  virtual boost::asio::awaitable<void> stopThread(AgentRuntimeGeneration generation, ThreadID threadID);
  virtual boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID);
  // After a call the runtime cancelled while its worker kept running: what the call's scope watches
  // (its menu watches) stops now rather than when its turn ends. Nothing by default.
  virtual boost::asio::awaitable<void> stopCancelledCall(ComputerToolCallScope call);
  // After every run of a program, however it ended: what the program kept for its later calls (its
  // background focus leases) is given back; the failures met doing so are the cleanup warnings.
  // Nothing by default.
  virtual boost::asio::awaitable<std::vector<ComputerScrollWindowRoutingFailure>> endProgram(foundation::Uuid programID);
};

// Until the native methods are plugged in: every request is `unavailable`.
class UnavailableComputerProgramNativeRouter final : public ComputerProgramNativeRouting {
 public:
  boost::asio::awaitable<std::expected<ComputerProgramNativeReply, ComputerProgramNativeRoutingFailure>> route(
      ComputerProgramNativeRequest request, ComputerProgramExecutionContext context) override;
};

// Compact JSON with sorted keys; the rendering of every value that is no accessibility outline.
std::string compactJSONText(const foundation::Json& value);

}  // namespace wayfern
