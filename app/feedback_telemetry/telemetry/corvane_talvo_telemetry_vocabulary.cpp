#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_vocabulary.hpp"

#include <cstddef>

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetrySurface, 9> kSurfaceRawValues{{
    {CorvaneTalvoTelemetrySurface::home, "home"},
    {CorvaneTalvoTelemetrySurface::companion, "companion"},
    {CorvaneTalvoTelemetrySurface::conversation, "conversation"},
    {CorvaneTalvoTelemetrySurface::menuBar, "menu_bar"},
    {CorvaneTalvoTelemetrySurface::settings, "settings"},
    {CorvaneTalvoTelemetrySurface::mascot, "mascot"},
    {CorvaneTalvoTelemetrySurface::appCommand, "app_command"},
    {CorvaneTalvoTelemetrySurface::globalShortcut, "global_shortcut"},
    {CorvaneTalvoTelemetrySurface::systemPermissionGuide, "system_permission_guide"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryOperation, 20> kOperationRawValues{{
    {CorvaneTalvoTelemetryOperation::companionOpen, "companion_open"},
    {CorvaneTalvoTelemetryOperation::featureExecution, "feature_execution"},
    {CorvaneTalvoTelemetryOperation::accountPricingOpen, "account_pricing_open"},
    {CorvaneTalvoTelemetryOperation::threadArchive, "thread_archive"},
    {CorvaneTalvoTelemetryOperation::threadRestore, "thread_restore"},
    {CorvaneTalvoTelemetryOperation::toolQuestionSubmit, "tool_question_submit"},
    {CorvaneTalvoTelemetryOperation::toolPermissionSubmit, "tool_permission_submit"},
    {CorvaneTalvoTelemetryOperation::attachmentImport, "attachment_import"},
    {CorvaneTalvoTelemetryOperation::accountSignIn, "account_sign_in"},
    {CorvaneTalvoTelemetryOperation::accountSignOut, "account_sign_out"},
    {CorvaneTalvoTelemetryOperation::pluginInstall, "plugin_install"},
    {CorvaneTalvoTelemetryOperation::pluginUninstall, "plugin_uninstall"},
    {CorvaneTalvoTelemetryOperation::marketplaceAdd, "marketplace_add"},
    {CorvaneTalvoTelemetryOperation::marketplaceRemove, "marketplace_remove"},
    {CorvaneTalvoTelemetryOperation::mcpConfigSave, "mcp_config_save"},
    {CorvaneTalvoTelemetryOperation::mcpConfigDelete, "mcp_config_delete"},
    {CorvaneTalvoTelemetryOperation::memoryReset, "memory_reset"},
    {CorvaneTalvoTelemetryOperation::memorySettingSave, "memory_setting_save"},
    {CorvaneTalvoTelemetryOperation::instructionsSave, "instructions_save"},
    {CorvaneTalvoTelemetryOperation::browserStoreOpen, "browser_store_open"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryOperationOutcome, 5> kOperationOutcomeRawValues{{
    {CorvaneTalvoTelemetryOperationOutcome::succeeded, "succeeded"},
    {CorvaneTalvoTelemetryOperationOutcome::failed, "failed"},
    {CorvaneTalvoTelemetryOperationOutcome::cancelled, "cancelled"},
    {CorvaneTalvoTelemetryOperationOutcome::outcomeUnknown, "outcome_unknown"},
    {CorvaneTalvoTelemetryOperationOutcome::partiallySucceeded, "partially_succeeded"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryMenuItem, 16> kMenuItemRawValues{{
    {CorvaneTalvoTelemetryMenuItem::cancelSignIn, "cancel_sign_in"},
    {CorvaneTalvoTelemetryMenuItem::installUpdate, "install_update"},
    {CorvaneTalvoTelemetryMenuItem::newTask, "new_task"},
    {CorvaneTalvoTelemetryMenuItem::openAccount, "open_account"},
    {CorvaneTalvoTelemetryMenuItem::openHome, "open_home"},
    {CorvaneTalvoTelemetryMenuItem::openMCP, "open_mcp"},
    {CorvaneTalvoTelemetryMenuItem::openPlugins, "open_plugins"},
    {CorvaneTalvoTelemetryMenuItem::openRecentThread, "open_recent_thread"},
    {CorvaneTalvoTelemetryMenuItem::openSettings, "open_settings"},
    {CorvaneTalvoTelemetryMenuItem::openSkills, "open_skills"},
    {CorvaneTalvoTelemetryMenuItem::quitApp, "quit_app"},
    {CorvaneTalvoTelemetryMenuItem::requestAccessibility, "request_accessibility"},
    {CorvaneTalvoTelemetryMenuItem::requestScreenCapture, "request_screen_capture"},
    {CorvaneTalvoTelemetryMenuItem::retryRecentThreads, "retry_recent_threads"},
    {CorvaneTalvoTelemetryMenuItem::signIn, "sign_in"},
    {CorvaneTalvoTelemetryMenuItem::toggleMascot, "toggle_mascot"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryModelServiceOperation, 8> kModelServiceOperationRawValues{{
    {CorvaneTalvoTelemetryModelServiceOperation::connectCancelled, "connect_cancelled"},
    {CorvaneTalvoTelemetryModelServiceOperation::connectCancelFailed, "connect_cancel_failed"},
    {CorvaneTalvoTelemetryModelServiceOperation::connectFailed, "connect_failed"},
    {CorvaneTalvoTelemetryModelServiceOperation::connectSucceeded, "connect_succeeded"},
    {CorvaneTalvoTelemetryModelServiceOperation::disconnectFailed, "disconnect_failed"},
    {CorvaneTalvoTelemetryModelServiceOperation::disconnectSucceeded, "disconnect_succeeded"},
    {CorvaneTalvoTelemetryModelServiceOperation::selectFailed, "select_failed"},
    {CorvaneTalvoTelemetryModelServiceOperation::selectSucceeded, "select_succeeded"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryPermission, 2> kPermissionRawValues{{
    {CorvaneTalvoTelemetryPermission::accessibility, "accessibility"},
    {CorvaneTalvoTelemetryPermission::screenCapture, "screen_capture"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryAgentFailureStage, 4> kAgentFailureStageRawValues{{
    {CorvaneTalvoTelemetryAgentFailureStage::messageSubmit, "message_submit"},
    {CorvaneTalvoTelemetryAgentFailureStage::runtimeStart, "runtime_start"},
    {CorvaneTalvoTelemetryAgentFailureStage::threadResume, "thread_resume"},
    {CorvaneTalvoTelemetryAgentFailureStage::threadStart, "thread_start"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryTaskState, 4> kTaskStateRawValues{{
    {CorvaneTalvoTelemetryTaskState::started, "started"},
    {CorvaneTalvoTelemetryTaskState::completed, "completed"},
    {CorvaneTalvoTelemetryTaskState::failed, "failed"},
    {CorvaneTalvoTelemetryTaskState::cancelled, "cancelled"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryDurationBucket, 7> kDurationBucketRawValues{{
    {CorvaneTalvoTelemetryDurationBucket::under5s, "under_5s"},
    {CorvaneTalvoTelemetryDurationBucket::from5To15s, "5_15s"},
    {CorvaneTalvoTelemetryDurationBucket::from15To30s, "15_30s"},
    {CorvaneTalvoTelemetryDurationBucket::from30To60s, "30_60s"},
    {CorvaneTalvoTelemetryDurationBucket::from1To3m, "1_3m"},
    {CorvaneTalvoTelemetryDurationBucket::from3To10m, "3_10m"},
    {CorvaneTalvoTelemetryDurationBucket::over10m, "over_10m"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryToolOutcome, 6> kToolOutcomeRawValues{{
    {CorvaneTalvoTelemetryToolOutcome::browserFailed, "browser_failed"},
    {CorvaneTalvoTelemetryToolOutcome::browserSucceeded, "browser_succeeded"},
    {CorvaneTalvoTelemetryToolOutcome::computerFailed, "computer_failed"},
    {CorvaneTalvoTelemetryToolOutcome::computerSucceeded, "computer_succeeded"},
    {CorvaneTalvoTelemetryToolOutcome::browserUnknown, "browser_unknown"},
    {CorvaneTalvoTelemetryToolOutcome::computerUnknown, "computer_unknown"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryBrowserSetupAction, 5> kBrowserSetupActionRawValues{{
    {CorvaneTalvoTelemetryBrowserSetupAction::autoConnect, "auto_connect"},
    {CorvaneTalvoTelemetryBrowserSetupAction::cancel, "cancel"},
    {CorvaneTalvoTelemetryBrowserSetupAction::connect, "connect"},
    {CorvaneTalvoTelemetryBrowserSetupAction::install, "install"},
    {CorvaneTalvoTelemetryBrowserSetupAction::update, "update"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryBrowserSetupOutcome, 3> kBrowserSetupOutcomeRawValues{{
    {CorvaneTalvoTelemetryBrowserSetupOutcome::attempted, "attempted"},
    {CorvaneTalvoTelemetryBrowserSetupOutcome::failed, "failed"},
    {CorvaneTalvoTelemetryBrowserSetupOutcome::succeeded, "succeeded"},
}};

constexpr foundation::StringEnumTable<CorvaneTalvoTelemetryScreen, 3> kScreenRawValues{{
    {CorvaneTalvoTelemetryScreen::conversation, "conversation"},
    {CorvaneTalvoTelemetryScreen::home, "home"},
    {CorvaneTalvoTelemetryScreen::settings, "settings"},
}};

struct PricingTriggerValues {
  std::string_view sourceTag;
  std::string_view commerceAction;
};

// In case order.
constexpr PricingTriggerValues kPricingTriggers[] = {
    {"talvo_mac_settings_upgrade_plan", "upgrade_plan"},
    {"talvo_mac_settings_buy_credits", "buy_credits"},
    {"talvo_mac_composer_credits_upgrade_plan", "upgrade_plan"},
    {"talvo_mac_composer_credits_buy_credits", "buy_credits"},
    {"talvo_mac_composer_credits_view_plans", "view_plans"},
    {"talvo_mac_composer_feature_view_plans", "view_plans"},
    {"talvo_mac_composer_model_view_plans", "view_plans"},
};

}  // namespace

std::string_view rawValue(CorvaneTalvoTelemetrySurface value) {
  return foundation::enumToString(kSurfaceRawValues, value);
}

std::string_view rawValue(CorvaneTalvoTelemetryOperation value) {
  return foundation::enumToString(kOperationRawValues, value);
}

std::optional<CorvaneTalvoTelemetryOperation> telemetryOperationFromRawValue(std::string_view rawValue) {
  return foundation::enumFromString(kOperationRawValues, rawValue);
}

std::string_view rawValue(CorvaneTalvoTelemetryOperationOutcome value) {
  return foundation::enumToString(kOperationOutcomeRawValues, value);
}

std::optional<CorvaneTalvoTelemetryOperationOutcome> telemetryOperationOutcomeFromRawValue(std::string_view rawValue) {
  return foundation::enumFromString(kOperationOutcomeRawValues, rawValue);
}

std::string_view rawValue(CorvaneTalvoTelemetryMenuItem value) {
  return foundation::enumToString(kMenuItemRawValues, value);
}

std::string_view rawValue(CorvaneTalvoTelemetryModelServiceOperation value) {
  return foundation::enumToString(kModelServiceOperationRawValues, value);
}

std::optional<CorvaneTalvoTelemetryModelServiceOperation> telemetryModelServiceOperationFromRawValue(
    std::string_view rawValue) {
  return foundation::enumFromString(kModelServiceOperationRawValues, rawValue);
}

std::string_view rawValue(CorvaneTalvoTelemetryPermission value) {
  return foundation::enumToString(kPermissionRawValues, value);
}

std::string_view rawValue(CorvaneTalvoTelemetryAgentFailureStage value) {
  return foundation::enumToString(kAgentFailureStageRawValues, value);
}

std::optional<CorvaneTalvoTelemetryAgentFailureStage> telemetryAgentFailureStageFromRawValue(
    std::string_view rawValue) {
  return foundation::enumFromString(kAgentFailureStageRawValues, rawValue);
}

std::string_view rawValue(CorvaneTalvoTelemetryTaskState value) {
  return foundation::enumToString(kTaskStateRawValues, value);
}

std::optional<CorvaneTalvoTelemetryTaskState> telemetryTaskStateFromRawValue(std::string_view rawValue) {
  return foundation::enumFromString(kTaskStateRawValues, rawValue);
}

std::string_view rawValue(CorvaneTalvoTelemetryDurationBucket value) {
  return foundation::enumToString(kDurationBucketRawValues, value);
}

std::optional<CorvaneTalvoTelemetryDurationBucket> telemetryDurationBucketFromRawValue(std::string_view rawValue) {
  return foundation::enumFromString(kDurationBucketRawValues, rawValue);
}

std::string_view rawValue(CorvaneTalvoTelemetryToolOutcome value) {
  return foundation::enumToString(kToolOutcomeRawValues, value);
}

std::optional<CorvaneTalvoTelemetryToolOutcome> telemetryToolOutcomeFromRawValue(std::string_view rawValue) {
  return foundation::enumFromString(kToolOutcomeRawValues, rawValue);
}

std::string_view rawValue(CorvaneTalvoTelemetryBrowserSetupAction value) {
  return foundation::enumToString(kBrowserSetupActionRawValues, value);
}

std::string_view rawValue(CorvaneTalvoTelemetryBrowserSetupOutcome value) {
  return foundation::enumToString(kBrowserSetupOutcomeRawValues, value);
}

std::string_view rawValue(CorvaneTalvoTelemetryScreen value) {
  return foundation::enumToString(kScreenRawValues, value);
}

std::string_view sourceTag(CorvaneTalvoTelemetryPricingTrigger trigger) {
  return kPricingTriggers[static_cast<std::size_t>(trigger)].sourceTag;
}

std::string_view commerceAction(CorvaneTalvoTelemetryPricingTrigger trigger) {
  return kPricingTriggers[static_cast<std::size_t>(trigger)].commerceAction;
}

}  // namespace wayfern
