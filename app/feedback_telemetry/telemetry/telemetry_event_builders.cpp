#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"

#include <array>

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/redacted_crash_reporter.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"
#include "platform/analytics/analytics_crash_client.hpp"

namespace wayfern {
namespace {

constexpr std::array<std::string_view, 4> kBugReportStages{"started", "submitted", "failed", "unknown"};
constexpr std::array<std::string_view, 5> kRatingStages{"started", "submitted", "failed", "unknown", "reason"};

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& accepted, std::string_view value) {
  for (const std::string_view entry : accepted) {
    if (entry == value) return true;
  }
  return false;
}

TelemetryParameters parametersOf(const TelemetryTextParameters& extra) {
  TelemetryParameters parameters;
  for (const auto& [key, value] : extra) parameters.emplace(key, value);
  return parameters;
}

// Appended after the event has been handed to the pipeline; it may carry a caller's text, so it
// takes the same way to the crash log as queued reports.
void appendLogLine(std::string_view line) {
  RedactedCrashReporter(platform::sharedAnalyticsCrashClient()).appendLog(line);
}

std::string categoryOf(std::string_view failureText) {
  return std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(failureText)));
}

std::string_view permissionStatus(SystemPermissionAuthorization authorization) {
  return authorization == SystemPermissionAuthorization::granted ? "granted" : "not_granted";
}

std::string_view toolEventName(CorvaneTalvoTelemetryToolOutcome outcome) {
  using Outcome = CorvaneTalvoTelemetryToolOutcome;
  switch (outcome) {
    case Outcome::browserFailed: return "browser_tool_failed";
    case Outcome::browserSucceeded: return "browser_tool_succeeded";
    case Outcome::computerFailed: return "computer_tool_failed";
    case Outcome::computerSucceeded: return "computer_tool_succeeded";
    case Outcome::browserUnknown: return "browser_tool_unknown";
    case Outcome::computerUnknown: return "computer_tool_unknown";
  }
  return "";
}

}  // namespace

void logTelemetryInteraction(CorvaneTalvoTelemetryInteraction interaction, Surface surface,
                             TelemetryTextParameters extra) {
  extra["surface"] = std::string(rawValue(surface));
  const std::string name(rawValue(interaction));
  logTelemetryEvent(name, parametersOf(extra));
  appendLogLine(name + " surface=" + std::string(rawValue(surface)));
}

void logTelemetryOperationOutcome(CorvaneTalvoTelemetryOperation operation, CorvaneTalvoTelemetryOperationOutcome outcome,
                                  Surface surface, const TelemetryTextParameters& parameters,
                                  std::optional<std::string_view> failureCode) {
  auto validated = validateTelemetryParameters(parameters);
  validated["surface"] = std::string(rawValue(surface));
  if (failureCode) {
    validated["failure_category"] = std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(*failureCode)));
    validated.try_emplace("failure_code", std::string(*failureCode));
  }
  logTelemetryEvent(std::string(rawValue(operation)) + "_" + std::string(rawValue(outcome)), parametersOf(validated));
}

void logTelemetryScreenView(CorvaneTalvoTelemetryScreen screen, Surface surface) {
  logTelemetryEvent(
      "screen_view",
      {{"screen_name", rawValue(screen)}, {"screen_class", rawValue(surface)}, {"surface", rawValue(surface)}});
}

void logTelemetryResponseFeedback(std::string_view stage, std::string_view direction, std::optional<std::string> reason,
                                  std::optional<std::string> modelService, std::optional<std::string> bugReportSurface,
                                  TelemetryTextParameters extra) {
  if (bugReportSurface) {
    if ((*bugReportSurface != "settings" && *bugReportSurface != "conversation") || !isOneOf(kBugReportStages, stage)) {
      return;
    }
    extra["surface"] = *bugReportSurface;
    extra["stage"] = std::string(stage);
    logTelemetryEvent("bug_report_" + std::string(stage), parametersOf(extra));
    return;
  }
  if (!isOneOf(kRatingStages, stage) || (direction != "positive" && direction != "negative")) return;
  extra["surface"] = "conversation";
  extra["action"] = std::string(direction);
  extra["stage"] = std::string(stage);
  if (reason) extra["reason"] = *reason;
  if (modelService && (*modelService == "corvane" || *modelService == "vodidud"))
    extra["model_service"] = *modelService;
  logTelemetryEvent("response_feedback_" + std::string(stage), parametersOf(extra));
}

void logTelemetryAgentFailure(CorvaneTalvoTelemetryAgentFailureStage stage, std::string_view failureText,
                              std::optional<std::string> failureCode, Surface surface, TelemetryTextParameters extra) {
  const std::string stageValue(rawValue(stage));
  const std::string category = categoryOf(failureText);
  extra["stage"] = stageValue;
  extra["failure_category"] = category;
  extra["surface"] = std::string(rawValue(surface));
  extra["failure_code"] = failureCode ? *failureCode : std::string(failureText);
  logTelemetryEvent("agent_" + stageValue + "_failed", parametersOf(extra));
  appendLogLine("agent_failure stage=" + stageValue + " category=" + category +
                (failureCode ? " code=" + *failureCode : std::string()));
}

void logTelemetryTaskLifecycle(platform::UserDefaults& defaults, CorvaneTalvoTelemetryTaskState state,
                               std::optional<ModelService> modelService,
                               std::optional<CorvaneTalvoTelemetryDurationBucket> durationBucket,
                               TelemetryTextParameters extra) {
  const std::string stateValue(rawValue(state));
  extra["state"] = stateValue;
  extra["surface"] = "conversation";
  if (modelService) extra["model_service"] = std::string(rawValue(*modelService));
  if (durationBucket) extra["duration_bucket"] = std::string(rawValue(*durationBucket));
  logTelemetryEvent("task_" + stateValue, parametersOf(extra));
  appendLogLine("task_lifecycle state=" + stateValue);
  if (state != CorvaneTalvoTelemetryTaskState::completed) return;
  if (defaults.boolean(kFirstTaskCompletedDefaultsKey) == true) return;
  // Reported even when the flag cannot be saved; the next completed task then tries again.
  (void)defaults.setBoolean(kFirstTaskCompletedDefaultsKey, true);
  logTelemetryEvent("first_task_completed", parametersOf(extra));
}

void logTelemetryTaskFollowUp(bool afterFailure, TelemetryTextParameters extra) {
  extra["surface"] = "conversation";
  logTelemetryEvent(afterFailure ? "task_follow_up_after_failure" : "task_follow_up_after_completion",
                    parametersOf(extra));
}

void logTelemetryModelServiceOperation(CorvaneTalvoTelemetryModelServiceOperation operation, Surface surface,
                                       ModelService modelService, TelemetryTextParameters extra) {
  const std::string operationValue(rawValue(operation));
  extra["operation"] = operationValue;
  extra["model_service"] = std::string(rawValue(modelService));
  extra["surface"] = std::string(rawValue(surface));
  logTelemetryEvent("model_service_" + operationValue, parametersOf(extra));
  appendLogLine("model_service_operation operation=" + operationValue);
}

void logTelemetryToolOutcome(CorvaneTalvoTelemetryToolOutcome outcome, TelemetryTextParameters extra) {
  extra["outcome"] = std::string(rawValue(outcome));
  extra["surface"] = "conversation";
  logTelemetryEvent(toolEventName(outcome), parametersOf(extra));
}

void logTelemetryBrowserConnectionSetup(CorvaneTalvoTelemetryBrowserSetupAction action,
                                        CorvaneTalvoTelemetryBrowserSetupOutcome outcome,
                                        std::optional<std::string> failureText) {
  const std::string actionValue(rawValue(action));
  const std::string outcomeValue(rawValue(outcome));
  TelemetryParameters parameters{{"action", actionValue}, {"outcome", outcomeValue}, {"surface", "conversation"}};
  if (failureText) parameters.insert_or_assign("failure_category", categoryOf(*failureText));
  logTelemetryEvent("browser_setup_" + actionValue + "_" + outcomeValue, std::move(parameters));
  appendLogLine("browser_connection_setup action=" + actionValue + " outcome=" + outcomeValue);
}

void logTelemetryPricingPageOpened(CorvaneTalvoTelemetryPricingTrigger trigger, Surface surface,
                                   TelemetryTextParameters extra) {
  extra["trigger"] = std::string(sourceTag(trigger));
  extra["commerce_action"] = std::string(commerceAction(trigger));
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::accountPricingClicked, surface, extra);
  extra["surface"] = std::string(rawValue(surface));
  logTelemetryEvent(sourceTag(trigger), parametersOf(extra));
}

void logTelemetryGlobalShortcutUsed() {
  logTelemetryEvent("global_shortcut_used", {{"action", "open_companion"}});
  appendLogLine("global_shortcut_used");
}

void logTelemetryPermissionStatusChanged(CorvaneTalvoTelemetryPermission permission,
                                         SystemPermissionAuthorization previous,
                                         SystemPermissionAuthorization current) {
  if (previous == current) return;
  logTelemetryEvent("permission_status_changed", {{"permission_type", rawValue(permission)},
                                                  {"previous_status", permissionStatus(previous)},
                                                  {"status", permissionStatus(current)}});
}

void logTelemetryMenuBarOpened() {
  logTelemetryEvent("menu_bar_opened", {});
  appendLogLine("menu_bar_opened");
}

void logTelemetryMenuItemClicked(CorvaneTalvoTelemetryMenuItem item, TelemetryTextParameters extra) {
  const std::string itemValue(rawValue(item));
  extra["item_id"] = itemValue;
  extra["surface"] = "menu_bar";
  logTelemetryEvent("menu_bar_" + itemValue + "_clicked", parametersOf(extra));
  appendLogLine("menu_item_clicked item=" + itemValue);
}

}  // namespace wayfern
