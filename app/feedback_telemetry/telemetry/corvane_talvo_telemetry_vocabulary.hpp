#pragma once
// The closed vocabularies of analytics: each case's raw value is what events carry. Those that the
// conversation page names by text can also be made from their raw values (exact comparison).
#include <optional>
#include <string_view>

namespace wayfern {

// Where in the application something happened (parameter `surface`).
enum class CorvaneTalvoTelemetrySurface {
  home,
  companion,
  conversation,
  menuBar,
  settings,
  mascot,
  appCommand,
  globalShortcut,
  systemPermissionGuide
};
std::string_view rawValue(CorvaneTalvoTelemetrySurface value);

// An operation whose result callers report as the event "<operation>_<outcome>".
enum class CorvaneTalvoTelemetryOperation {
  companionOpen,
  featureExecution,
  accountPricingOpen,
  threadArchive,
  threadRestore,
  toolQuestionSubmit,
  toolPermissionSubmit,
  attachmentImport,
  accountSignIn,
  accountSignOut,
  pluginInstall,
  pluginUninstall,
  marketplaceAdd,
  marketplaceRemove,
  mcpConfigSave,
  mcpConfigDelete,
  memoryReset,
  memorySettingSave,
  instructionsSave,
  browserStoreOpen
};
std::string_view rawValue(CorvaneTalvoTelemetryOperation value);
std::optional<CorvaneTalvoTelemetryOperation> telemetryOperationFromRawValue(std::string_view rawValue);

// The result of an operation.
enum class CorvaneTalvoTelemetryOperationOutcome { succeeded, failed, cancelled, outcomeUnknown, partiallySucceeded };
std::string_view rawValue(CorvaneTalvoTelemetryOperationOutcome value);
std::optional<CorvaneTalvoTelemetryOperationOutcome> telemetryOperationOutcomeFromRawValue(std::string_view rawValue);

// The items of the menu-bar menu (parameter `item_id`).
enum class CorvaneTalvoTelemetryMenuItem {
  cancelSignIn,
  installUpdate,
  newTask,
  openAccount,
  openHome,
  openMCP,
  openPlugins,
  openRecentThread,
  openSettings,
  openSkills,
  quitApp,
  requestAccessibility,
  requestScreenCapture,
  retryRecentThreads,
  signIn,
  toggleMascot
};
std::string_view rawValue(CorvaneTalvoTelemetryMenuItem value);

// Selecting, connecting, disconnecting or cancelling the connection of a model service.
enum class CorvaneTalvoTelemetryModelServiceOperation {
  connectCancelled,
  connectCancelFailed,
  connectFailed,
  connectSucceeded,
  disconnectFailed,
  disconnectSucceeded,
  selectFailed,
  selectSucceeded
};
std::string_view rawValue(CorvaneTalvoTelemetryModelServiceOperation value);
std::optional<CorvaneTalvoTelemetryModelServiceOperation> telemetryModelServiceOperationFromRawValue(
    std::string_view rawValue);

// The system permissions whose changes are reported.
enum class CorvaneTalvoTelemetryPermission { accessibility, screenCapture };
std::string_view rawValue(CorvaneTalvoTelemetryPermission value);

// The agent step that failed.
enum class CorvaneTalvoTelemetryAgentFailureStage { messageSubmit, runtimeStart, threadResume, threadStart };
std::string_view rawValue(CorvaneTalvoTelemetryAgentFailureStage value);
std::optional<CorvaneTalvoTelemetryAgentFailureStage> telemetryAgentFailureStageFromRawValue(std::string_view rawValue);

// The life of an agent task in a conversation.
enum class CorvaneTalvoTelemetryTaskState { started, completed, failed, cancelled };
std::string_view rawValue(CorvaneTalvoTelemetryTaskState value);
std::optional<CorvaneTalvoTelemetryTaskState> telemetryTaskStateFromRawValue(std::string_view rawValue);

// How long a task took.
enum class CorvaneTalvoTelemetryDurationBucket {
  under5s,
  from5To15s,
  from15To30s,
  from30To60s,
  from1To3m,
  from3To10m,
  over10m
};
std::string_view rawValue(CorvaneTalvoTelemetryDurationBucket value);
std::optional<CorvaneTalvoTelemetryDurationBucket> telemetryDurationBucketFromRawValue(std::string_view rawValue);

// The outcome of a browser or computer tool call.
enum class CorvaneTalvoTelemetryToolOutcome {
  browserFailed,
  browserSucceeded,
  computerFailed,
  computerSucceeded,
  browserUnknown,
  computerUnknown
};
std::string_view rawValue(CorvaneTalvoTelemetryToolOutcome value);
std::optional<CorvaneTalvoTelemetryToolOutcome> telemetryToolOutcomeFromRawValue(std::string_view rawValue);

// A step of connecting the browser extension.
enum class CorvaneTalvoTelemetryBrowserSetupAction { autoConnect, cancel, connect, install, update };
std::string_view rawValue(CorvaneTalvoTelemetryBrowserSetupAction value);

// How a browser connection step went.
enum class CorvaneTalvoTelemetryBrowserSetupOutcome { attempted, failed, succeeded };
std::string_view rawValue(CorvaneTalvoTelemetryBrowserSetupOutcome value);

// The screens whose views are counted.
enum class CorvaneTalvoTelemetryScreen { conversation, home, settings };
std::string_view rawValue(CorvaneTalvoTelemetryScreen value);

// Where a pricing or credits page was opened from: the source tag is both the event's name and the
// value of `trigger`; the commerce action is the value of `commerce_action`.
enum class CorvaneTalvoTelemetryPricingTrigger {
  settingsUpgradePlan,
  settingsBuyCredits,
  composerCreditsUpgradePlan,
  composerCreditsBuyCredits,
  composerCreditsViewPlans,
  composerFeatureViewPlans,
  composerModelViewPlans,
};
std::string_view sourceTag(CorvaneTalvoTelemetryPricingTrigger trigger);
std::string_view commerceAction(CorvaneTalvoTelemetryPricingTrigger trigger);

}  // namespace wayfern
