// Turn telemetry: every turn that starts gets the attributes the conversation page reports it with
// (model, model service, effort, permission profile, agent mode, where it was submitted from),
// recorded under the turn so they outlive it; turn notifications, and turns in command results, carry
// them to the page as "corvaneTalvoTelemetry".
#include "app/agent_runtime/bus/telemetry/agent_runtime_turn_telemetry.hpp"

#include <array>
#include <utility>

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

AgentRuntimeTurnTelemetry::AgentRuntimeTurnTelemetry(
    AgentRuntimeBusStrandBinding binding, std::shared_ptr<CorvaneTalvoTurnTelemetryStore> store,
    RecordedModelService recordedModelService)
    : binding_(std::move(binding)), store_(std::move(store)), recordedModelService_(std::move(recordedModelService)) {}

AgentRuntimeTurnTelemetry::Attributes AgentRuntimeTurnTelemetry::recordedAttributes(std::string_view turnID) const {
  return store_ ? store_->attributes(turnID) : TurnAttributes{};
}

void AgentRuntimeTurnTelemetry::record(const TurnAttributes& attributes, std::string_view turnID) {
  if (store_) store_->record(attributes, turnID);
}

AgentRuntimeTurnTelemetry::Attributes AgentRuntimeTurnTelemetry::turnAttributes(std::string_view turnID) const {
  binding_.requireBusStrand();
  const auto active = activeTurns_.find(std::string(turnID));
  return active != activeTurns_.end() ? active->second : recordedAttributes(turnID);
}

void AgentRuntimeTurnTelemetry::withdrawPendingTurn(const ThreadID& threadID) {
  binding_.requireBusStrand();
  pendingTurns_.erase(threadID.rawValue());
}

void AgentRuntimeTurnTelemetry::forgetLaunch() {
  binding_.requireBusStrand();
  threadSettings_.clear();
  pendingTurns_.clear();
  activeTurns_.clear();
}

boost::asio::awaitable<std::optional<VadedJSONValue>> AgentRuntimeTurnTelemetry::attachToNotification(
    const std::string& method, std::optional<VadedJSONValue> params,
    const std::optional<AgentRuntimeGeneration>& generation, const AgentRuntimeTurnSubmissionProvenanceLedger& ledger) {
  binding_.requireBusStrand();
  const bool turnNotification = method == "turn/started" || method == "turn/completed";
  // Most notifications are none of these: they pass untouched, at the cost of these comparisons.
  if (!turnNotification && method != "item/completed" && method != "thread/settings/updated") co_return params;
  const auto* threadText = params && params->ifObject() ? params->findString("threadId") : nullptr;
  if (!threadText) co_return params;
  const std::string threadID = *threadText;
  if (method == "item/completed") logBrowserTargetTelemetry(method, *params);
  if (method == "thread/settings/updated") {
    if (const auto* settings = params->find("threadSettings"); settings && settings->ifObject()) {
      applyThreadSettings(*settings->ifObject(), threadID);
    }
  }
  if (!turnNotification) co_return params;
  const auto* turn = params->find("turn");
  const auto* turnText = turn && turn->ifObject() ? turn->findString("id") : nullptr;
  if (!turnText) co_return params;
  const std::string turnID = *turnText;

  if (method == "turn/started" && !activeTurns_.contains(turnID)) {
    const auto stored = recordedAttributes(turnID);
    const auto pending = pendingTurns_.extract(threadID);
    TurnAttributes attributes;
    if (!stored.empty()) {
      attributes = stored;
    } else if (!pending.empty()) {
      attributes = pending.mapped();
    } else if (const auto settings = threadSettings_.find(threadID); settings != threadSettings_.end()) {
      attributes = settings->second;
    }
    // A turn nobody recorded runs on the service the conversation's record names.
    if (stored.empty() && !threadID.empty() && recordedModelService_) {
      if (auto service = co_await recordedModelService_(threadID)) {
        attributes.insert_or_assign("model_service", std::move(*service));
      }
    }
    for (const auto name : kRequiredTurnAttributes) attributes.try_emplace(std::string(name), "unknown");
    attributes.insert_or_assign("thread_id", threadID);
    attributes.insert_or_assign("turn_id", turnID);
    record(attributes, turnID);
    activeTurns_.insert_or_assign(turnID, std::move(attributes));
  } else if (method == "turn/completed") {
    attachSubmissionSource(threadID, turnID, generation, ledger);
  }

  auto stamped = std::move(*params);
  (*stamped.ifObject())[std::string(kTurnTelemetryMember)] = turnTelemetryObject(turnAttributes(turnID));
  if (method == "turn/completed") activeTurns_.erase(turnID);
  co_return stamped;
}

void AgentRuntimeTurnTelemetry::attachSubmissionSource(const std::string& threadID, const std::string& turnID,
                                                       const std::optional<AgentRuntimeGeneration>& generation,
                                                       const AgentRuntimeTurnSubmissionProvenanceLedger& ledger) {
  if (!generation) return;
  auto thread = ThreadID::initValidatingAppServerValue(threadID);
  auto turn = AgentTurnID::initValidatingAppServerValue(turnID);
  if (!thread || !turn) return;
  const auto resolution =
      ledger.resolution({*generation, std::move(*thread), std::move(*turn)});
  const auto* provenance = resolution.provenance();
  if (!provenance) return;
  auto attributes = turnAttributes(turnID);
  // A home submission has no application: what an earlier record said of one is dropped.
  attributes.erase("app_bundle_id");
  attributes.erase("app_name");
  for (auto& [name, value] : validateTelemetryParameters(provenance->origin.source.telemetryProperties())) {
    attributes.insert_or_assign(name, std::move(value));
  }
  record(attributes, turnID);
  activeTurns_.insert_or_assign(turnID, std::move(attributes));
}

VadedJSONValue AgentRuntimeTurnTelemetry::attachToCommandResult(VadedJSONValue value, int depth) const {
  if (depth > kTurnTelemetryDepthLimit) return value;
  if (auto* object = value.ifObject()) {
    const auto* turnID = foundation::findString(*object, "id");
    if (turnID && object->contains("items") && object->contains("status")) {
      if (const auto attributes = recordedAttributes(*turnID); !attributes.empty()) {
        object->insert_or_assign(std::string(kTurnTelemetryMember), turnTelemetryObject(attributes));
      }
    }
    for (const auto member : kTurnBearingMembers) {
      if (const auto found = object->find(member); found != object->end()) {
        found->second = attachToCommandResult(std::move(found->second), depth + 1);
      }
    }
    return value;
  }
  if (auto* array = value.ifArray()) {
    for (auto& element : *array) element = attachToCommandResult(std::move(element), depth + 1);
  }
  return value;
}

}  // namespace wayfern
