// The telemetry view of each thread's settings (model, reasoning effort, permission profile, agent
// mode), kept from the runtime's answers to thread start, resume and settings updates and from its
// "thread/settings/updated" notifications; new turns of the thread are stamped with it.
#include <array>
#include <utility>

#include "app/agent_runtime/bus/telemetry/agent_runtime_turn_telemetry.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"

namespace wayfern {
namespace {

// The runtime's settings keys and the attributes they set, in order: "effort" overrides
// "reasoningEffort" of the same settings.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kThreadSettingsAttributes{{
    {"model", "model_id"},
    {"reasoningEffort", "reasoning_effort"},
    {"effort", "reasoning_effort"},
    {"permissions", "permission_profile"},
}};

// "permission_profile" and "agent_mode" from the active permission profile and the approvals reviewer.
void applyPermissionProfileTelemetry(const VadedJSONObject& settings, std::map<std::string, std::string>& attributes) {
  const auto* profile = foundation::findMember(settings, "activePermissionProfile");
  if (!profile) return;
  if (profile->isNull()) {
    attributes.insert_or_assign("permission_profile", "custom");
    attributes.insert_or_assign("agent_mode", "customConfiguration");
    return;
  }
  const auto* id = profile->ifObject() ? profile->findString("id") : nullptr;
  if (!id) return;
  attributes.insert_or_assign("permission_profile", *id);
  std::string mode = "customConfiguration";
  if (*id == ":danger-full-access") {
    mode = "fullAccess";
  } else if (*id == ":workspace") {
    const auto* reviewer = foundation::findString(settings, "approvalsReviewer");
    mode = reviewer && *reviewer == "auto_review" ? "approveForMe" : "requestApproval";
  }
  attributes.insert_or_assign("agent_mode", std::move(mode));
}

}  // namespace

void AgentRuntimeTurnTelemetry::trackThreadSettings(const AgentRuntimePendingCommand& command,
                                                    const VadedJSONValue& result) {
  binding_.requireBusStrand();
  if (!result.ifObject()) return;
  std::string threadID;
  if (const auto* thread = result.find("thread"); thread && thread->findString("id")) {
    threadID = *thread->findString("id");
  } else if (command.threadID) {
    threadID = command.threadID->rawValue();
  } else {
    return;
  }
  if (command.method == AgentRuntimeMethod::threadSettingsUpdate) {
    if (const auto* settings = result.find("threadSettings"); settings && settings->ifObject()) {
      applyThreadSettings(*settings->ifObject(), threadID);
    }
  } else if (command.method == AgentRuntimeMethod::threadStart || command.method == AgentRuntimeMethod::threadResume) {
    applyThreadSettings(*result.ifObject(), threadID);
  }
}

void AgentRuntimeTurnTelemetry::applyThreadSettings(const VadedJSONObject& settings, const std::string& threadID) {
  auto attributes = threadSettings_[threadID];
  for (const auto& [key, attribute] : kThreadSettingsAttributes) {
    const auto* value = foundation::findMember(settings, key);
    if (!value) continue;
    if (const auto* text = value->ifString()) {
      attributes.insert_or_assign(std::string(attribute), *text);
    } else if (value->isNull()) {
      attributes.insert_or_assign(std::string(attribute), "unknown");
    }
  }
  applyPermissionProfileTelemetry(settings, attributes);
  threadSettings_.insert_or_assign(threadID, validateTelemetryParameters(attributes));
}

void AgentRuntimeTurnTelemetry::notePendingTurn(const ThreadID& threadID, const VadedJSONValue& params,
                                                std::string_view modelService,
                                                const std::optional<AgentSubmissionProvenanceIntent>& intent) {
  binding_.requireBusStrand();
  Attributes attributes;
  if (const auto settings = threadSettings_.find(threadID.rawValue()); settings != threadSettings_.end()) {
    attributes = settings->second;
  }
  for (const auto& [parameter, attribute] : {std::pair{"model", "model_id"}, std::pair{"effort", "reasoning_effort"},
                                             std::pair{"permissions", "permission_profile"}}) {
    if (const auto* value = params.findString(parameter)) attributes.insert_or_assign(attribute, *value);
  }
  attributes.insert_or_assign("model_service", std::string(modelService));
  const auto attribution = intent ? validateTelemetryParameters(intent->source.telemetryProperties())
                                  : Attributes{{"entry_point", "unknown"}};
  for (const auto& [key, value] : attribution) attributes.insert_or_assign(key, value);
  pendingTurns_.insert_or_assign(threadID.rawValue(), validateTelemetryParameters(attributes));
}

}  // namespace wayfern
