#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/file_user_defaults.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using testing::LogAppended;
using testing::LoggedEvent;
using testing::ScopedRecordingClient;
using Interaction = CorvaneTalvoTelemetryInteraction;

std::vector<LoggedEvent> events(const ScopedRecordingClient& client) { return client->eventsWithoutStamps(); }

std::vector<std::string> logLines(const ScopedRecordingClient& client) {
  std::vector<std::string> lines;
  for (const auto& call : client->callsOf<LogAppended>()) lines.push_back(call.line);
  return lines;
}

TEST(CorvaneTalvoTelemetryInteraction, HasOneHundredSeventyDistinctEventNames) {
  std::set<std::string_view> names;
  for (const auto interaction : allTelemetryInteractions()) {
    names.insert(rawValue(interaction));
    EXPECT_EQ(telemetryInteractionFromRawValue(rawValue(interaction)), interaction);
  }
  EXPECT_EQ(names.size(), 170u);
  EXPECT_EQ(rawValue(Interaction::addAttachment), "attachment_picker_clicked");
  EXPECT_EQ(rawValue(Interaction::toggleMascot), "mascot_visibility_toggled");
  EXPECT_EQ(rawValue(Interaction::mcpAuthModeSelected), "mcp_auth_mode_selected");
  EXPECT_EQ(rawValue(Interaction::accountIdCopyClicked), "account_id_copy_clicked");
  EXPECT_EQ(rawValue(Interaction::threadOperationErrorDismissed), "thread_operation_error_dismissed");
  EXPECT_EQ(allTelemetryInteractions().back(), Interaction::threadOperationErrorDismissed);
  EXPECT_EQ(telemetryInteractionFromRawValue("settingsPageSelected"), std::nullopt);
  EXPECT_EQ(rawValue(CorvaneTalvoTelemetryMenuItem::openMCP), "open_mcp");
  EXPECT_EQ(telemetryDurationBucketFromRawValue("5_15s"), CorvaneTalvoTelemetryDurationBucket::from5To15s);
  EXPECT_EQ(telemetryOperationFromRawValue("thread_restore"), CorvaneTalvoTelemetryOperation::threadRestore);
}

TEST(TelemetryEventBuilders, SetTheirOwnSurfaceOverTheCallers) {
  const ScopedRecordingClient client;
  const TelemetryTextParameters extra{{"surface", "forged"}, {"model_id", "m"}};
  logTelemetryInteraction(Interaction::openCompanion, Surface::menuBar, extra);
  logTelemetryTaskFollowUp(true, extra);
  logTelemetryToolOutcome(CorvaneTalvoTelemetryToolOutcome::computerUnknown, extra);
  logTelemetryMenuItemClicked(CorvaneTalvoTelemetryMenuItem::openHome, extra);
  logTelemetryModelServiceOperation(CorvaneTalvoTelemetryModelServiceOperation::connectSucceeded, Surface::settings,
                                    ModelService::vodidud, extra);
  EXPECT_EQ(
      events(client),
      (std::vector<LoggedEvent>{
          {"companion_open_requested", {{"surface", "menu_bar"}, {"model_id", "m"}}},
          {"task_follow_up_after_failure", {{"surface", "conversation"}, {"model_id", "m"}}},
          {"computer_tool_unknown", {{"surface", "conversation"}, {"outcome", "computer_unknown"}, {"model_id", "m"}}},
          {"menu_bar_open_home_clicked", {{"surface", "menu_bar"}, {"item_id", "open_home"}, {"model_id", "m"}}},
          {"model_service_connect_succeeded",
           {{"surface", "settings"},
            {"operation", "connect_succeeded"},
            {"model_service", "vodidud"},
            {"model_id", "m"}}},
      }));
  EXPECT_EQ(logLines(client),
            (std::vector<std::string>{"companion_open_requested surface=menu_bar", "menu_item_clicked item=open_home",
                                      "model_service_operation operation=connect_succeeded"}));
}

TEST(TelemetryEventBuilders, ScreenViewsCarryExactlyScreenClassAndSurface) {
  const ScopedRecordingClient client;
  logTelemetryScreenView(CorvaneTalvoTelemetryScreen::conversation, Surface::companion);
  EXPECT_EQ(events(client),
            (std::vector<LoggedEvent>{
                {"screen_view",
                 {{"screen_name", "conversation"}, {"screen_class", "companion"}, {"surface", "companion"}}}}));
  EXPECT_TRUE(logLines(client).empty());
}

TEST(TelemetryEventBuilders, ResponseFeedbackAcceptsOnlyItsStagesDirectionsAndSurfaces) {
  struct Case {
    const char* name;
    std::string stage;
    std::string direction;
    std::optional<std::string> modelService;
    std::optional<std::string> bugReportSurface;
    std::optional<LoggedEvent> expected;
  };
  const Case cases[] = {
      {"rating with a reason stage", "reason", "negative", "corvane", std::nullopt,
       LoggedEvent{"response_feedback_reason",
                   {{"surface", "conversation"},
                    {"action", "negative"},
                    {"stage", "reason"},
                    {"reason", "slow"},
                    {"model_service", "corvane"}}}},
      {"unknown model service left out", "submitted", "positive", "other", std::nullopt,
       LoggedEvent{"response_feedback_submitted",
                   {{"surface", "conversation"}, {"action", "positive"}, {"stage", "submitted"}, {"reason", "slow"}}}},
      {"rating without direction", "submitted", "sideways", std::nullopt, std::nullopt, std::nullopt},
      {"rating with unknown stage", "opened", "positive", std::nullopt, std::nullopt, std::nullopt},
      {"bug report", "failed", "ignored", "corvane", "settings",
       LoggedEvent{"bug_report_failed", {{"surface", "settings"}, {"stage", "failed"}}}},
      {"bug report has no reason stage", "reason", "negative", std::nullopt, "conversation", std::nullopt},
      {"bug report from elsewhere", "started", "positive", std::nullopt, "home", std::nullopt},
  };
  for (const auto& c : cases) {
    const ScopedRecordingClient client;
    logTelemetryResponseFeedback(c.stage, c.direction, "slow", c.modelService, c.bugReportSurface);
    EXPECT_EQ(events(client), c.expected ? std::vector<LoggedEvent>{*c.expected} : std::vector<LoggedEvent>{})
        << c.name;
  }
}

TEST(TelemetryEventBuilders, AgentFailuresCarryTheirCategoryAndCode) {
  const ScopedRecordingClient client;
  logTelemetryAgentFailure(CorvaneTalvoTelemetryAgentFailureStage::runtimeStart, "The request timed out", std::nullopt,
                           Surface::conversation);
  logTelemetryAgentFailure(CorvaneTalvoTelemetryAgentFailureStage::threadResume, "timeout", "handshakeTimedOut",
                           Surface::home, {{"thread_id", "t1"}});
  EXPECT_EQ(events(client), (std::vector<LoggedEvent>{
                                {"agent_runtime_start_failed",
                                 {{"stage", "runtime_start"},
                                  {"failure_category", "unknown"},
                                  {"surface", "conversation"},
                                  {"failure_code", "The request timed out"}}},
                                {"agent_thread_resume_failed",
                                 {{"stage", "thread_resume"},
                                  {"failure_category", "timeout"},
                                  {"surface", "home"},
                                  {"failure_code", "handshakeTimedOut"},
                                  {"thread_id", "t1"}}},
                            }));
  EXPECT_EQ(logLines(client), (std::vector<std::string>{"agent_failure stage=runtime_start category=unknown",
                                                        "agent_failure stage=thread_resume category=timeout "
                                                        "code=handshakeTimedOut"}));
}

TEST(TelemetryEventBuilders, TaskLifecycleSendsOnlyWhatItIsGiven) {
  const ScopedRecordingClient client;
  platform::InMemoryUserDefaults defaults;
  logTelemetryTaskLifecycle(defaults, CorvaneTalvoTelemetryTaskState::started, std::nullopt, std::nullopt);
  logTelemetryTaskLifecycle(defaults, CorvaneTalvoTelemetryTaskState::failed, ModelService::corvane,
                            CorvaneTalvoTelemetryDurationBucket::from1To3m, {{"thread_id", "t"}});
  EXPECT_EQ(events(client), (std::vector<LoggedEvent>{
                                {"task_started", {{"state", "started"}, {"surface", "conversation"}}},
                                {"task_failed",
                                 {{"state", "failed"},
                                  {"surface", "conversation"},
                                  {"model_service", "corvane"},
                                  {"duration_bucket", "1_3m"},
                                  {"thread_id", "t"}}},
                            }));
  EXPECT_EQ(logLines(client),
            (std::vector<std::string>{"task_lifecycle state=started", "task_lifecycle state=failed"}));
}

// The flag lives in the user defaults file, so a restarted application still knows it.
TEST(TelemetryEventBuilders, TheFirstCompletedTaskOfTheInstallationIsReportedOnce) {
  const foundation::testing::TemporaryDirectory temporary;
  const auto completeTask = [&] {
    auto defaults = platform::FileUserDefaults::open(temporary.path(), "ai.corvane.talvo");
    ASSERT_TRUE(defaults);
    logTelemetryTaskLifecycle(**defaults, CorvaneTalvoTelemetryTaskState::completed, std::nullopt, std::nullopt);
  };
  const ScopedRecordingClient client;
  completeTask();
  completeTask();
  completeTask();  // as after a restart: a fresh reading of the file
  std::vector<std::string> names;
  for (const auto& event : events(client)) names.push_back(event.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"task_completed", "first_task_completed", "task_completed", "task_completed"}));
  EXPECT_EQ(events(client)[1].parameters, events(client)[0].parameters);
}

TEST(TelemetryEventBuilders, PricingPagesSendTheInteractionThenTheSourceTag) {
  const ScopedRecordingClient client;
  logTelemetryPricingPageOpened(CorvaneTalvoTelemetryPricingTrigger::composerCreditsBuyCredits, Surface::conversation);
  const TelemetryParameters parameters{{"trigger", "talvo_mac_composer_credits_buy_credits"},
                                       {"commerce_action", "buy_credits"},
                                       {"surface", "conversation"}};
  EXPECT_EQ(events(client), (std::vector<LoggedEvent>{{"account_pricing_clicked", parameters},
                                                      {"talvo_mac_composer_credits_buy_credits", parameters}}));
  EXPECT_EQ(logLines(client), std::vector<std::string>{"account_pricing_clicked surface=conversation"});
}

TEST(TelemetryEventBuilders, SmallEventsWithFixedParameters) {
  const ScopedRecordingClient client;
  logTelemetryGlobalShortcutUsed();
  logTelemetryPermissionStatusChanged(CorvaneTalvoTelemetryPermission::screenCapture,
                                      SystemPermissionAuthorization::granted, SystemPermissionAuthorization::granted);
  logTelemetryPermissionStatusChanged(CorvaneTalvoTelemetryPermission::screenCapture,
                                      SystemPermissionAuthorization::notGranted,
                                      SystemPermissionAuthorization::granted);
  logTelemetryBrowserConnectionSetup(CorvaneTalvoTelemetryBrowserSetupAction::install,
                                     CorvaneTalvoTelemetryBrowserSetupOutcome::failed, "permission denied");
  logTelemetryBrowserConnectionSetup(CorvaneTalvoTelemetryBrowserSetupAction::autoConnect,
                                     CorvaneTalvoTelemetryBrowserSetupOutcome::attempted);
  EXPECT_EQ(events(client),
            (std::vector<LoggedEvent>{
                {"global_shortcut_used", {{"action", "open_companion"}}},
                {"permission_status_changed",
                 {{"permission_type", "screen_capture"}, {"previous_status", "not_granted"}, {"status", "granted"}}},
                {"browser_setup_install_failed",
                 {{"action", "install"},
                  {"outcome", "failed"},
                  {"surface", "conversation"},
                  {"failure_category", "permission"}}},
                {"browser_setup_auto_connect_attempted",
                 {{"action", "auto_connect"}, {"outcome", "attempted"}, {"surface", "conversation"}}},
            }));
  EXPECT_EQ(logLines(client),
            (std::vector<std::string>{"global_shortcut_used", "browser_connection_setup action=install outcome=failed",
                                      "browser_connection_setup action=auto_connect outcome=attempted"}));
}

TEST(TelemetryEventBuilders, EveryToolOutcomeHasItsEvent) {
  using Outcome = CorvaneTalvoTelemetryToolOutcome;
  const std::pair<Outcome, const char*> cases[] = {
      {Outcome::browserFailed, "browser_tool_failed"},   {Outcome::browserSucceeded, "browser_tool_succeeded"},
      {Outcome::computerFailed, "computer_tool_failed"}, {Outcome::computerSucceeded, "computer_tool_succeeded"},
      {Outcome::browserUnknown, "browser_tool_unknown"}, {Outcome::computerUnknown, "computer_tool_unknown"},
  };
  for (const auto& [outcome, name] : cases) {
    const ScopedRecordingClient client;
    logTelemetryToolOutcome(outcome);
    ASSERT_EQ(events(client).size(), 1u);
    EXPECT_EQ(events(client)[0].name, name);
  }
}

}  // namespace
}  // namespace wayfern
