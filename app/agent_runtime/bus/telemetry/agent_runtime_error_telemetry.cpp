#include "app/agent_runtime/bus/telemetry/agent_runtime_error_telemetry.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/agent_runtime/infrastructure/error_observation/agent_runtime_corvane_business_error_observation.hpp"
#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kReportedActiveTurnLimit = 16;

// A request id as the attribute "requestId": the text of a text id, the digits of an integer id.
std::string requestIDAttribute(const VadedRequestID& id) {
  if (const auto* text = id.ifString()) return *text;
  return std::to_string(*id.ifInteger());
}

// The failure's case and what it carries, for the report's detail.
std::string routingFailureDescription(const AgentRuntimeRoutingFailure& failure) {
  const std::string code(failure.diagnosticCode());
  const auto described = [&](const auto& payload) -> std::string {
    using Payload = std::decay_t<decltype(payload)>;
    if constexpr (std::is_same_v<Payload, AgentRuntimeRoutingFailure::Method>) {
      return code + "(method: \"" + payload.method + "\")";
    } else if constexpr (std::is_same_v<Payload, AgentRuntimeRoutingFailure::RequestID>) {
      return code + "(id: " + payload.id.plainText() + ")";
    } else if constexpr (std::is_same_v<Payload, AgentRuntimeRoutingFailure::ReplyFailure>) {
      return code + "(id: " + payload.id.plainText() + ", failure: " + payload.failure.plainText() + ")";
    } else if constexpr (std::is_same_v<Payload, AgentRuntimeRoutingFailure::ThreadMismatch>) {
      return code + "(id: " + payload.id.plainText() + ", expected: \"" + payload.expected.rawValue() +
             "\", actual: \"" + payload.actual.rawValue() + "\")";
    } else if constexpr (std::is_same_v<Payload, AgentRuntimeRoutingFailure::InvalidIdentity>) {
      return code + "(id: " + payload.id.plainText() + ", failure: " + payload.failure.plainText() + ")";
    } else if constexpr (std::is_same_v<Payload, AgentRuntimeRoutingFailure::InvalidLifecycle>) {
      return code + "(method: \"" + payload.method + "\", failure: " + payload.failure.plainText() + ")";
    } else {
      return code;
    }
  };
  return std::visit(described, failure.payload());
}

// The item of a failed "item/completed" restricted to what says why it failed.
VadedJSONValue failedItemEvidence(const foundation::JsonObject& item) {
  foundation::JsonObject evidence;
  for (const char* key : {"error", "status", "exitCode", "aggregatedOutput", "command", "cwd", "result"}) {
    if (const auto* value = foundation::findMember(item, key)) evidence.emplace(key, *value);
  }
  return VadedJSONValue(std::move(evidence));
}

bool isFailedToolItem(const foundation::JsonObject& item) {
  const auto* result = foundation::findMember(item, "result");
  if (result && result->find("isError") && result->find("isError")->ifBool() && *result->find("isError")->ifBool()) {
    return true;
  }
  if (const auto* status = foundation::findString(item, "status"); status && *status == "failed") return true;
  const auto* error = foundation::findMember(item, "error");
  return error && !error->isNull();
}

}  // namespace

AgentRuntimeErrorTelemetry::AgentRuntimeErrorTelemetry(AgentRuntimeBusStrandBinding binding,
                                                       AgentRuntimeErrorReporter reportError,
                                                       const AgentRuntimeTurnTelemetry& turnTelemetry,
                                                       const AgentRuntimeThreadRoutes& routes)
    : binding_(std::move(binding)),
      reportError_(std::move(reportError)),
      turnTelemetry_(turnTelemetry),
      routes_(routes) {}

std::map<std::string, std::string> AgentRuntimeErrorTelemetry::attribution(
    const std::optional<std::string>& threadID, const std::optional<std::string>& turnID) const {
  std::map<std::string, std::string> attributes;
  if (threadID) attributes.emplace("threadId", *threadID);
  if (turnID) attributes.emplace("turnId", *turnID);
  if (!threadID || !turnID) return attributes;
  // What the turn was started with outranks the route, whose settings may have changed since.
  const auto frozen = turnTelemetry_.turnAttributes(*turnID);
  const auto frozenValue = [&frozen](const char* key) {
    const auto found = frozen.find(key);
    return found != frozen.end() ? &found->second : nullptr;
  };
  const auto* frozenThread = frozenValue("thread_id");
  const auto* frozenTurn = frozenValue("turn_id");
  if (frozenThread && *frozenThread == *threadID && frozenTurn && *frozenTurn == *turnID) {
    for (const char* key : {"model_id", "model_service", "reasoning_effort"}) {
      if (const auto* value = frozenValue(key)) attributes.emplace(key, *value);
    }
    attributes.emplace("attribution_source", "frozen_turn");
    return attributes;
  }
  if (threadID->empty()) return attributes;
  const auto thread = ThreadID::initValidatingAppServerValue(*threadID);
  if (!thread) return attributes;
  const auto route = routes_.find(*thread);
  if (route != nullptr && route->turn.activeTurnID && route->turn.activeTurnID->rawValue() == *turnID) {
    attributes.emplace(
        "model_service",
        std::string(AgentRuntimeCorvaneBusinessErrorObservation::rawValue(route->turn.activeErrorService)));
    attributes.emplace("attribution_source", "active_turn_route");
  }
  return attributes;
}

void AgentRuntimeErrorTelemetry::reportNotification(const std::string& method,
                                                    const std::optional<VadedJSONValue>& params) const {
  binding_.requireBusStrand();
  static constexpr std::string_view kReported[] = {"error", "turn/completed", "item/completed",
                                                   "mcpServer/startupStatus/updated", "mcpServer/oauthLogin/completed"};
  if (std::ranges::find(kReported, method) == std::end(kReported) || !params || !params->ifObject()) return;
  std::optional<std::string> thread;
  if (const auto* text = params->findString("threadId")) thread = *text;
  std::optional<std::string> turn;
  if (const auto* turnObject = params->find("turn"); turnObject && turnObject->findString("id")) {
    turn = *turnObject->findString("id");
  } else if (const auto* text = params->findString("turnId")) {
    turn = *text;
  }
  auto attributes = attribution(thread, turn);
  attributes.insert_or_assign("method", method);
  attributes.insert_or_assign("identity_source", "runtime_notification");

  if (method == "error") {
    const auto* willRetry = params->find("willRetry");
    const bool retrying = willRetry && willRetry->ifBool() && *willRetry->ifBool();
    if (willRetry && willRetry->ifBool()) attributes.insert_or_assign("willRetry", retrying ? "true" : "false");
    const auto* error = params->find("error");
    reportRuntimeError(error ? *error : VadedJSONValue("Runtime error notification without error details"),
                       retrying ? "runtime_retry" : "runtime_error", std::nullopt, std::move(attributes));
  } else if (method == "mcpServer/startupStatus/updated") {
    if (const auto* status = params->findString("status"); status && *status == "failed") {
      reportRuntimeError(*params, "mcp_lifecycle", std::nullopt, std::move(attributes));
    }
  } else if (method == "mcpServer/oauthLogin/completed") {
    if (const auto* success = params->find("success"); success && success->ifBool() && !*success->ifBool()) {
      reportRuntimeError(*params, "mcp_lifecycle", std::nullopt, std::move(attributes));
    }
  } else if (method == "turn/completed") {
    const auto* turnObject = params->find("turn");
    if (!turnObject || !turnObject->ifObject()) return;
    if (const auto* status = turnObject->findString("status"); !status || *status != "failed") return;
    const auto* error = turnObject->find("error");
    reportRuntimeError(error ? *error : VadedJSONValue("Turn failed without error details"), "turn_execution",
                       std::nullopt, std::move(attributes));
  } else {
    const auto* item = params->find("item");
    const auto* object = item ? item->ifObject() : nullptr;
    const auto* type = item ? item->findString("type") : nullptr;
    if (!object || !type || (*type != "mcpToolCall" && *type != "commandExecution" && *type != "fileChange")) return;
    if (!isFailedToolItem(*object)) return;
    attributes.insert_or_assign("item_type", *type);
    for (const auto& [attribute, key] : {std::pair{"itemId", "id"}, {"tool", "tool"}, {"server", "server"}}) {
      if (const auto* text = item->findString(key)) attributes.insert_or_assign(attribute, *text);
    }
    reportRuntimeError(failedItemEvidence(*object), "tool_execution", std::nullopt, std::move(attributes));
  }
}

void AgentRuntimeErrorTelemetry::reportRoutingFailure(const AgentRuntimeRoutingFailure& failure,
                                                      const std::optional<ThreadID>& threadID,
                                                      const std::optional<AgentRuntimeGeneration>& generation) const {
  binding_.requireBusStrand();
  std::map<std::string, std::string> attributes{
      {"scope", "runtime"}, {"impact", "request"}, {"identity_source", "delivery_scope"}};
  if (generation) attributes.emplace("runtime_generation", generation->rawValue.text());
  if (threadID) {
    attributes["scope"] = "thread";
    attributes["threadId"] = threadID->rawValue();
    attributes["impact"] = failure.affectsThread() ? "thread" : "request";
    if (const auto route = routes_.find(*threadID); route != nullptr && route->turn.activeTurnID) {
      const auto& activeTurn = route->turn.activeTurnID->rawValue();
      attributes["activeTurnId"] = activeTurn;
      const auto turnAttribution = attribution(threadID->rawValue(), activeTurn);
      for (const char* key : {"model_id", "model_service", "reasoning_effort"}) {
        const auto value = turnAttribution.find(key);
        if (value != turnAttribution.end()) attributes[key] = value->second;
      }
      attributes["attribution_source"] = "active_turn_snapshot";
    }
  }
  std::visit(
      [&](const auto& payload) {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, AgentRuntimeRoutingFailure::Method>) {
          attributes["method"] = payload.method;
        } else if constexpr (std::is_same_v<Payload, AgentRuntimeRoutingFailure::InvalidLifecycle>) {
          attributes["method"] = payload.method;
        } else if constexpr (std::is_same_v<Payload, AgentRuntimeThreadUnsubscribeFailure>) {
          attributes["method"] = "thread/unsubscribe";
        } else if constexpr (std::is_same_v<Payload, std::monostate>) {
          if (failure.kind() == AgentRuntimeRoutingFailure::Case::invalidServerRequestResolvedNotification) {
            attributes["method"] = "serverRequest/resolved";
          }
        } else {
          attributes["requestId"] = requestIDAttribute(payload.id);
        }
      },
      failure.payload());
  reportRuntimeError(VadedJSONValue(redactSensitiveText(routingFailureDescription(failure), true)), "runtime_routing",
                     std::string(failure.diagnosticCode()), std::move(attributes));
}

void AgentRuntimeErrorTelemetry::reportEventStreamEnd(const std::optional<VadedClientFailure>& failure,
                                                      const std::optional<AgentRuntimeGeneration>& generation) const {
  binding_.requireBusStrand();
  if (failure && failure->kind() == VadedClientFailure::Case::eventReceiveCancelled) return;
  std::vector<std::pair<std::string, std::string>> activeTurns;
  for (const auto& [threadID, route] : routes_.all()) {
    if (route.turn.activeTurnID) activeTurns.emplace_back(threadID.rawValue(), route.turn.activeTurnID->rawValue());
  }
  std::ranges::sort(activeTurns);
  const std::string termination = failure ? "transport_error" : "unexpected_eof";
  std::map<std::string, std::string> attributes{{"method", "nextClientEvent"},
                                                {"identity_source", "active_turn_snapshot"},
                                                {"termination", termination},
                                                {"turn_outcome", "unknown"},
                                                {"active_turn_count", std::to_string(activeTurns.size())}};
  if (generation) attributes.emplace("runtime_generation", generation->rawValue.text());
  if (activeTurns.size() == 1) attributes.merge(attribution(activeTurns[0].first, activeTurns[0].second));
  foundation::JsonArray listed;
  for (std::size_t index = 0; index < activeTurns.size() && index < kReportedActiveTurnLimit; ++index) {
    foundation::JsonObject entry;
    for (auto& [key, value] : attribution(activeTurns[index].first, activeTurns[index].second)) {
      entry.emplace(key, value);
    }
    listed.emplace_back(std::move(entry));
  }
  foundation::JsonObject value{
      {"termination", termination},
      {"turnOutcome", "unknown"},
      {"activeTurnsOmitted", static_cast<std::int64_t>(activeTurns.size() - listed.size())},
  };
  value.emplace("activeTurns", std::move(listed));
  if (failure) value.emplace("error", redactSensitiveText(failure->plainText(), true));
  reportRuntimeError(VadedJSONValue(std::move(value)), "runtime_transport",
                     failure ? "eventStreamTransportFailure" : "unexpectedEventStreamEOF", std::move(attributes));
}

void AgentRuntimeErrorTelemetry::reportDynamicToolCallFailure(const AgentRuntimeDynamicToolCall& call,
                                                              const AgentRuntimeDynamicToolOutcome& outcome) const {
  binding_.requireBusStrand();
  if (outcome && outcome->success) return;
  const auto route = routes_.find(call.identity.threadID);
  std::map<std::string, std::string> attributes{
      {"tool", call.tool},
      {"namespace", call.toolNamespace.value_or("")},
      {"threadId", call.identity.threadID.rawValue()},
      {"turnId", call.identity.turnID.rawValue()},
      {"callId", call.identity.callID},
      {"model_service", route == nullptr ? std::string("unknown")
                                         : std::string(AgentRuntimeCorvaneBusinessErrorObservation::rawValue(
                                               route->turn.activeErrorService))}};
  if (!outcome) {
    const std::string code(diagnosticCode(outcome.error()));
    reportError_({"dynamic_tool", code, code, std::move(attributes)});
    return;
  }
  std::string detail;
  for (const auto& item : outcome->contentItems) {
    if (item.kind() != AgentRuntimeDynamicToolOutputContentItem::Case::inputText) continue;
    if (!detail.empty()) detail += '\n';
    detail += item.value();
  }
  reportError_({"dynamic_tool", "execution_failed", std::move(detail), std::move(attributes)});
}

void AgentRuntimeErrorTelemetry::reportRuntimeError(const VadedJSONValue& value, std::string operation,
                                                    std::optional<std::string> code,
                                                    std::map<std::string, std::string> attributes) const {
  // The value's JSON, keys sorted and "/" as it is; its kind when it cannot be written.
  std::string detail;
  if (auto encoded = foundation::writeJson(value)) {
    detail = std::move(*encoded);
  } else {
    detail = std::string(foundation::kindName(value.kind()));
  }
  auto failureCode = code.value_or(operation);
  reportError_({std::move(operation), std::move(failureCode), std::move(detail), std::move(attributes)});
}

}  // namespace wayfern
