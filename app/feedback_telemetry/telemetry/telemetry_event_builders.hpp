#pragma once
// The named analytics events of the application. Each builder turns typed arguments into its events
// with fixed names and parameters and hands them to `logTelemetryEvent`; the more important ones then
// append a line to the crash log, so that a later report shows what the user was doing. `extra` holds
// the caller's further parameters; a builder's own fields replace the caller's of the same name.
// Builders run on the caller's thread and never fail.
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/model_service.hpp"
#include "app/shared_values/system_permission.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_interaction.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_vocabulary.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"
#include "platform/user_defaults.hpp"

namespace wayfern {

// Set once the first completed task of the installation has been reported.
inline constexpr std::string_view kFirstTaskCompletedDefaultsKey = "ai.corvane.talvo.telemetry.firstTaskCompleted";

using Surface = CorvaneTalvoTelemetrySurface;

// The interaction's event, with `surface`; log line "<event> surface=<surface>".
void logTelemetryInteraction(CorvaneTalvoTelemetryInteraction interaction, Surface surface,
                             TelemetryTextParameters extra = {});

// "<operation>_<outcome>" with `parameters` filtered to the declared ones, `surface` and, with a failure
// code, its classified "failure_category" and (unless the parameters hold one) "failure_code".
void logTelemetryOperationOutcome(CorvaneTalvoTelemetryOperation operation, CorvaneTalvoTelemetryOperationOutcome outcome,
                                  Surface surface, const TelemetryTextParameters& parameters,
                                  std::optional<std::string_view> failureCode);

// "screen_view" with exactly `screen_name`, `screen_class` and `surface`.
void logTelemetryScreenView(CorvaneTalvoTelemetryScreen screen, Surface surface);

// A rating of an agent response ("response_feedback_<stage>"), or with a bug-report surface a step of
// a bug report ("bug_report_<stage>"). Stages, directions and surfaces outside the accepted ones send
// nothing; a model service other than "corvane" or "vodidud" is left out.
void logTelemetryResponseFeedback(std::string_view stage, std::string_view direction, std::optional<std::string> reason,
                                  std::optional<std::string> modelService, std::optional<std::string> bugReportSurface,
                                  TelemetryTextParameters extra = {});

// "agent_<stage>_failed" with the classified `failure_category` and `failure_code` (the code, or the
// failure text without one); log line "agent_failure stage=.. category=..[ code=..]".
void logTelemetryAgentFailure(CorvaneTalvoTelemetryAgentFailureStage stage, std::string_view failureText,
                              std::optional<std::string> failureCode, Surface surface,
                              TelemetryTextParameters extra = {});

// "task_<state>" from the conversation; the first completed task of the installation (remembered in
// `defaults`) also sends "first_task_completed". Log line "task_lifecycle state=<state>".
void logTelemetryTaskLifecycle(platform::UserDefaults& defaults, CorvaneTalvoTelemetryTaskState state,
                               std::optional<ModelService> modelService,
                               std::optional<CorvaneTalvoTelemetryDurationBucket> durationBucket,
                               TelemetryTextParameters extra = {});

// "task_follow_up_after_failure" or "task_follow_up_after_completion".
void logTelemetryTaskFollowUp(bool afterFailure, TelemetryTextParameters extra = {});

// "model_service_<operation>"; log line "model_service_operation operation=<operation>".
void logTelemetryModelServiceOperation(CorvaneTalvoTelemetryModelServiceOperation operation, Surface surface,
                                       ModelService modelService, TelemetryTextParameters extra = {});

// "browser_tool_failed", "computer_tool_succeeded", ... from the conversation.
void logTelemetryToolOutcome(CorvaneTalvoTelemetryToolOutcome outcome, TelemetryTextParameters extra = {});

// "browser_setup_<action>_<outcome>", with the classified failure when a failure text is given; log
// line "browser_connection_setup action=.. outcome=..".
void logTelemetryBrowserConnectionSetup(CorvaneTalvoTelemetryBrowserSetupAction action,
                                        CorvaneTalvoTelemetryBrowserSetupOutcome outcome,
                                        std::optional<std::string> failureText = std::nullopt);

// "account_pricing_clicked" (an interaction), then the trigger's source tag, both with `trigger` and
// `commerce_action`.
void logTelemetryPricingPageOpened(CorvaneTalvoTelemetryPricingTrigger trigger, Surface surface,
                                   TelemetryTextParameters extra = {});

// "global_shortcut_used" with `action` "open_companion"; log line "global_shortcut_used".
void logTelemetryGlobalShortcutUsed();

// "permission_status_changed" when the authorization changed; nothing otherwise.
void logTelemetryPermissionStatusChanged(CorvaneTalvoTelemetryPermission permission,
                                         SystemPermissionAuthorization previous, SystemPermissionAuthorization current);

// "menu_bar_opened" without parameters of its own; log line "menu_bar_opened".
void logTelemetryMenuBarOpened();

// "menu_bar_<item>_clicked"; log line "menu_item_clicked item=<item>".
void logTelemetryMenuItemClicked(CorvaneTalvoTelemetryMenuItem item, TelemetryTextParameters extra = {});

}  // namespace wayfern
