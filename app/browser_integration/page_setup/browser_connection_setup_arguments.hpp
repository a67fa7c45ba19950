#pragma once
// The arguments of the page's "browserConnectionSetupResolve" command: the pending setup request it
// answers, named by its id and operation digest so that only the exact request the page saw is acted
// on, and the decision.
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_vocabulary.hpp"

namespace wayfern {

enum class BrowserConnectionSetupDecision { install, update, connect, automaticConnect, inspect, reconcile, cancel };

// The wire value: "install", "update", "connect", "automatic_connect", "inspect", "reconcile", "cancel".
std::string_view rawValue(BrowserConnectionSetupDecision decision);
// The analytics action of the decision; none for `inspect` and `reconcile`, which record nothing.
std::optional<CorvaneTalvoTelemetryBrowserSetupAction> telemetryAction(BrowserConnectionSetupDecision decision);
// Install, update, connect and automatic connect: the decisions that claim the request and set up.
bool isSetupDecision(BrowserConnectionSetupDecision decision);

struct BrowserConnectionSetupArguments {
  VadedRequestID requestID;
  std::string operationDigest;  // 64 lower-case hexadecimal digits
  BrowserConnectionSetupDecision decision;

  // `params` must be an object of exactly "requestID" (an integer, or a non-empty string: the string
  // "7" is another request than the integer 7), "operationDigest" and "decision" (matched exactly).
  static std::optional<BrowserConnectionSetupArguments> decode(const VadedJSONValue& params);

  friend bool operator==(const BrowserConnectionSetupArguments&, const BrowserConnectionSetupArguments&) = default;
};

}  // namespace wayfern
