// Turn telemetry: every turn that starts gets the attributes the conversation page reports it with
// (model, model service, effort, permission profile, agent mode, where it was submitted from),
// recorded under the turn so they outlive it; turn notifications, and turns in command results, carry
// them to the page as "corvaneTalvoTelemetry".
#include <array>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/telemetry/browser_target_telemetry.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"

namespace wayfern {
namespace {

using TurnAttributes = std::map<std::string, std::string>;

constexpr std::string_view kTurnTelemetryMember = "corvaneTalvoTelemetry";
constexpr int kTurnTelemetryDepthLimit = 5;
constexpr std::array<std::string_view, 6> kRequiredTurnAttributes{"model_id",           "model_service",
                                                                  "reasoning_effort",   "permission_profile",
                                                                  "agent_mode",         "entry_point"};
constexpr std::array<std::string_view, 4> kTurnBearingMembers{"thread", "turn", "turns", "data"};

VadedJSONValue turnTelemetryObject(const TurnAttributes& attributes) {
  VadedJSONObject object;
  for (const auto& [name, value] : attributes) object.emplace(name, value);
  return VadedJSONValue(std::move(object));
}

}  // namespace

AgentRuntimeBus::TurnTelemetryAttributes AgentRuntimeBus::recordedTurnTelemetry(std::string_view turnID) const {
  return turnTelemetryStore_ ? turnTelemetryStore_->attributes(turnID) : TurnAttributes{};
}

void AgentRuntimeBus::recordTurnTelemetry(const TurnAttributes& attributes, std::string_view turnID) {
  if (turnTelemetryStore_) turnTelemetryStore_->record(attributes, turnID);
}

boost::asio::awaitable<std::optional<VadedJSONValue>> AgentRuntimeBus::attachNotificationTelemetry(
    const std::string& method, std::optional<VadedJSONValue> params) {
  requireOwnStrand();
  const bool turnNotification = method == "turn/started" || method == "turn/completed";
  // Most notifications are none of these: they pass untouched, at the cost of these comparisons.
  if (!turnNotification && method != "item/completed" && method != "thread/settings/updated") co_return params;
  const auto* threadText = params && params->ifObject() ? params->findString("threadId") : nullptr;
  if (!threadText) co_return params;
  const std::string threadID = *threadText;
  if (method == "item/completed") logBrowserTargetTelemetry(method, *params);
  if (method == "thread/settings/updated") {
    if (const auto* settings = params->find("threadSettings"); settings && settings->ifObject()) {
      applyTelemetryThreadSettings(*settings->ifObject(), threadID);
    }
  }
  if (!turnNotification) co_return params;
  const auto* turn = params->find("turn");
  const auto* turnText = turn && turn->ifObject() ? turn->findString("id") : nullptr;
  if (!turnText) co_return params;
  const std::string turnID = *turnText;

  if (method == "turn/started" && !telemetryActiveTurns_.contains(turnID)) {
    const auto stored = recordedTurnTelemetry(turnID);
    const auto pending = telemetryPendingTurns_.extract(threadID);
    TurnAttributes attributes;
    if (!stored.empty()) {
      attributes = stored;
    } else if (!pending.empty()) {
      attributes = pending.mapped();
    } else if (const auto settings = telemetryThreadSettings_.find(threadID); settings != telemetryThreadSettings_.end()) {
      attributes = settings->second;
    }
    // A turn nobody recorded runs on the service the conversation's record names.
    if (stored.empty() && !threadID.empty()) {
      if (auto service = co_await recordedConversationModelService(threadID)) {
        attributes.insert_or_assign("model_service", std::move(*service));
      }
    }
    for (const auto name : kRequiredTurnAttributes) attributes.try_emplace(std::string(name), "unknown");
    attributes.insert_or_assign("thread_id", threadID);
    attributes.insert_or_assign("turn_id", turnID);
    recordTurnTelemetry(attributes, turnID);
    telemetryActiveTurns_.insert_or_assign(turnID, std::move(attributes));
  } else if (method == "turn/completed") {
    attachTurnSubmissionSource(threadID, turnID);
  }

  auto stamped = std::move(*params);
  const auto active = telemetryActiveTurns_.find(turnID);
  (*stamped.ifObject())[std::string(kTurnTelemetryMember)] =
      turnTelemetryObject(active != telemetryActiveTurns_.end() ? active->second : recordedTurnTelemetry(turnID));
  if (method == "turn/completed") telemetryActiveTurns_.erase(turnID);
  co_return stamped;
}

boost::asio::awaitable<std::optional<std::string>> AgentRuntimeBus::recordedConversationModelService(
    const std::string& threadID) {
  if (!conversationModelServices_) co_return std::nullopt;
  auto thread = ThreadID::initValidatingAppServerValue(threadID);
  if (!thread) co_return "unknown";
  const auto record = co_await conversationModelServices_->load(std::move(*thread));
  if (!record) co_return "unknown";
  for (const auto service : {ModelService::corvane, ModelService::vodidud}) {
    if (*record && **record == rawValue(service)) co_return std::string(rawValue(service));
  }
  co_return std::nullopt;
}

void AgentRuntimeBus::attachTurnSubmissionSource(const std::string& threadID, const std::string& turnID) {
  if (!runtimeGeneration_) return;
  auto thread = ThreadID::initValidatingAppServerValue(threadID);
  auto turn = AgentTurnID::initValidatingAppServerValue(turnID);
  if (!thread || !turn) return;
  const auto resolution =
      turnSubmissionProvenanceLedger_.resolution({*runtimeGeneration_, std::move(*thread), std::move(*turn)});
  const auto* provenance = resolution.provenance();
  if (!provenance) return;
  const auto active = telemetryActiveTurns_.find(turnID);
  auto attributes = active != telemetryActiveTurns_.end() ? active->second : recordedTurnTelemetry(turnID);
  // A home submission has no application: what an earlier record said of one is dropped.
  attributes.erase("app_bundle_id");
  attributes.erase("app_name");
  for (auto& [name, value] : validateTelemetryParameters(provenance->origin.source.telemetryProperties())) {
    attributes.insert_or_assign(name, std::move(value));
  }
  recordTurnTelemetry(attributes, turnID);
  telemetryActiveTurns_.insert_or_assign(turnID, std::move(attributes));
}

VadedJSONValue AgentRuntimeBus::attachTurnTelemetryAttribution(VadedJSONValue value, int depth) const {
  if (depth > kTurnTelemetryDepthLimit) return value;
  if (auto* object = value.ifObject()) {
    const auto* turnID = foundation::findString(*object, "id");
    if (turnID && object->contains("items") && object->contains("status")) {
      if (const auto attributes = recordedTurnTelemetry(*turnID); !attributes.empty()) {
        object->insert_or_assign(std::string(kTurnTelemetryMember), turnTelemetryObject(attributes));
      }
    }
    for (const auto member : kTurnBearingMembers) {
      if (const auto found = object->find(member); found != object->end()) {
        found->second = attachTurnTelemetryAttribution(std::move(found->second), depth + 1);
      }
    }
    return value;
  }
  if (auto* array = value.ifArray()) {
    for (auto& element : *array) element = attachTurnTelemetryAttribution(std::move(element), depth + 1);
  }
  return value;
}

}  // namespace wayfern
