#include "app/conversation/page_bridge/delivery/conversation_delivery_encoding.hpp"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

VadedJSONValue optionalValue(const std::optional<VadedJSONValue>& value) {
  return value ? *value : VadedJSONValue(nullptr);
}

// The failure's case and what it carries, as the page's diagnostic text.
std::string routingFailureText(const AgentRuntimeRoutingFailure& failure) {
  const std::string code(failure.diagnosticCode());
  const auto described = [&](const auto& payload) -> std::string {
    using Carried = std::decay_t<decltype(payload)>;
    if constexpr (std::is_same_v<Carried, AgentRuntimeRoutingFailure::Method>) {
      return code + "(method: \"" + payload.method + "\")";
    } else if constexpr (std::is_same_v<Carried, AgentRuntimeRoutingFailure::RequestID>) {
      return code + "(id: " + payload.id.plainText() + ")";
    } else if constexpr (std::is_same_v<Carried, AgentRuntimeRoutingFailure::ReplyFailure> ||
                         std::is_same_v<Carried, AgentRuntimeRoutingFailure::InvalidIdentity>) {
      return code + "(id: " + payload.id.plainText() + ", failure: " + payload.failure.plainText() + ")";
    } else if constexpr (std::is_same_v<Carried, AgentRuntimeRoutingFailure::ThreadMismatch>) {
      return code + "(id: " + payload.id.plainText() + ", expected: \"" + payload.expected.rawValue() +
             "\", actual: \"" + payload.actual.rawValue() + "\")";
    } else if constexpr (std::is_same_v<Carried, AgentRuntimeRoutingFailure::InvalidLifecycle>) {
      return code + "(method: \"" + payload.method + "\", failure: " + payload.failure.plainText() + ")";
    } else {
      return code;
    }
  };
  return std::visit(described, failure.payload());
}

VadedJSONValue encodeRoutingFailure(const AgentRuntimeDelivery::RoutingFailure& delivery,
                                    const std::optional<ThreadID>& itemThreadID) {
  const auto& failure = delivery.failure;
  // Without a thread the page cannot tie the failure to a turn, so it only concerns the request.
  const bool concernsThread = itemThreadID && failure.affectsThread();
  const std::string redacted = redactSensitiveText(routingFailureText(failure), false);
  const bool truncated = redacted.size() > kRoutingFailureDescriptionByteLimit;
  // A character cut at the limit comes out as U+FFFD.
  std::string shown = truncated ? foundation::text::replacingInvalidUTF8(std::string_view(redacted).substr(
                                      0, kRoutingFailureDescriptionByteLimit))
                                : redacted;
  return VadedJSONObject{
      {"type", "routingFailure"},
      {"code", failure.diagnosticCode()},
      {"replayed", delivery.replayed},
      {"threadID", itemThreadID ? VadedJSONValue(itemThreadID->rawValue()) : VadedJSONValue(nullptr)},
      {"impact", concernsThread ? "thread" : "request"},
      {"failure", std::move(shown)},
      {"truncated", truncated},
  };
}

}  // namespace

VadedJSONValue encodeDeliveryBatch(const std::vector<AgentRuntimeDelivery>& deliveries,
                                   const std::optional<ThreadID>& itemThreadID) {
  if (deliveries.empty()) foundation::contractViolation("encodeDeliveryBatch needs at least one delivery");
  VadedJSONArray encoded;
  encoded.reserve(deliveries.size());
  for (const auto& delivery : deliveries) encoded.push_back(encodeDelivery(delivery, itemThreadID));
  return VadedJSONObject{{"type", "deliveryBatch"}, {"deliveries", std::move(encoded)}};
}

VadedJSONValue encodeDelivery(const AgentRuntimeDelivery& delivery, const std::optional<ThreadID>& itemThreadID) {
  return std::visit(
      [&](const auto& payload) -> VadedJSONValue {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, AgentRuntimeDelivery::Notification>) {
          return VadedJSONObject{
              {"type", "notification"}, {"method", payload.method}, {"params", optionalValue(payload.params)}};
        } else if constexpr (std::is_same_v<Payload, AgentRuntimeDelivery::ServerRequest>) {
          return VadedJSONObject{
              {"type", "serverRequest"},
              {"requestID", toJSON(payload.identity.requestID)},
              {"method", wireName(payload.identity.method)},
              {"operationDigest", payload.identity.operationDigest.rawValue()},
              {"params", optionalValue(payload.params)},
          };
        } else if constexpr (std::is_same_v<Payload, AgentRuntimeDelivery::LateResponse>) {
          return VadedJSONObject{{"type", "lateResponse"},
                                 {"requestID", toJSON(payload.id)},
                                 {"outcome", encodeLateResponseOutcome(payload.outcome)}};
        } else {
          return encodeRoutingFailure(payload, itemThreadID);
        }
      },
      delivery.payload());
}

VadedJSONValue encodeLateResponseOutcome(const VadedLateResponseOutcome& outcome) {
  if (const auto* result = std::get_if<VadedJSONValue>(&outcome.payload())) {
    return VadedJSONObject{{"type", "result"}, {"result", *result}};
  }
  const auto& error = std::get<VadedLateResponseOutcome::ServerError>(outcome.payload());
  return VadedJSONObject{{"type", "serverError"},
                         {"code", error.code},
                         {"message", error.message},
                         {"data", optionalValue(error.data)}};
}

}  // namespace wayfern
