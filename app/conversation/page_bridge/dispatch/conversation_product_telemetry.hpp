#pragma once
// Product telemetry from the conversation page ("productTelemetry"): each report is checked against
// the page's vocabularies, enriched with what only the native side knows (the item's thread, the
// source of its submissions, the attribution recorded for a turn) and logged through the
// application's telemetry. A report that breaks a rule is dropped; the page gets no answer.
#include <functional>
#include <optional>
#include <string_view>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"
#include "platform/user_defaults.hpp"

namespace wayfern {

// What the item knows that the page does not.
struct ConversationProductTelemetryContext {
  std::optional<ConversationDocumentGeneration> generation;
  std::optional<ThreadID> threadID;
  // The telemetry properties of the item's submission source.
  TelemetryTextParameters submissionSourceProperties;
  // The attributes recorded for a turn; empty when none were.
  std::function<TelemetryTextParameters(std::string_view turnID)> turnAttributes;
  platform::UserDefaults* defaults = nullptr;  // where the first completed task is remembered; required
};

enum class ConversationProductTelemetryResult { logged, ignored, rejected };

// `rejected`: the item records `invalidBridgeMessage` as its last failure.
ConversationProductTelemetryResult handleProductTelemetry(const VadedJSONValue& body,
                                                          const ConversationProductTelemetryContext& context);

}  // namespace wayfern
