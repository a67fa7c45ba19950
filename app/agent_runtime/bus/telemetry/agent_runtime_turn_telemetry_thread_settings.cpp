// The telemetry view of each thread's settings (model, reasoning effort, permission profile, agent
// mode), kept from the runtime's answers to thread start, resume and settings updates and from its
// "thread/settings/updated" notifications; new turns of the thread are stamped with it.
#include <array>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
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

void AgentRuntimeBus::trackTelemetryThreadSettings(const VadedRequestOriginID& originID, const VadedJSONValue& result) {
  const auto found = pendingCommands_.find(originID);
  if (found == pendingCommands_.end() || !result.ifObject()) return;
  const auto& command = found->second;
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
      applyTelemetryThreadSettings(*settings->ifObject(), threadID);
    }
  } else if (command.method == AgentRuntimeMethod::threadStart || command.method == AgentRuntimeMethod::threadResume) {
    applyTelemetryThreadSettings(*result.ifObject(), threadID);
  }
}

void AgentRuntimeBus::applyTelemetryThreadSettings(const VadedJSONObject& settings, const std::string& threadID) {
  auto attributes = telemetryThreadSettings_[threadID];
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
  telemetryThreadSettings_.insert_or_assign(threadID, validateTelemetryParameters(attributes));
}

}  // namespace wayfern
