#pragma once
// What a page command asks for. The wire name of each kind (the message's "kind") is the case name,
// matched exactly.
#include <optional>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ConversationBridgeCommandKind,
  generatedImageReveal,
  attachmentOpen,
  localFileInspect,
  localFileOpen,
  gitChanges,
  responseFeedback,
  approvalHintClaim,
  threadResume,
  threadTurnsList,
  threadItemsList,
  threadSettingsUpdate,
  serverRequestResolve,
  mcpElicitationURLOpen,
  browserConnectionSetupResolve,
  attachmentPick,
  browserUploadFilePick,
  attachmentPaste,
  pastedText,
  corvaneSignIn,
  modelService,
  screenCapturePermissionPromptResolve,
  modelList,
  permissionProfileList,
  configReadForCurrentWorkspace,
  configRequirementsRead,
  skillsListForCurrentWorkspace,
  pluginListForCurrentWorkspace,
  pluginRead,
  pluginInstall,
  appsList,
  mcpServerStatusList,
  turnInterrupt,
  turnSteer,
  firstMessagePrepare,
  firstMessageStart,
  threadFirstTurnStart,
  threadTurnStart,
  composerConfigurationCommit,
  composerModelPreferenceCommit,
  composerAgentModePreferenceCommit,
  threadQueueAdd,
  threadQueueList,
  threadQueueStart,
  threadQueueUpdate,
  threadQueueDelete,
  threadQueueReorder,
  turnCostSnapshotCommit
);

// The wire name.
constexpr std::string_view rawValue(ConversationBridgeCommandKind kind) { return foundation::caseName(kind); }
// The kind a wire name names, compared exactly; nothing for any other text.
constexpr std::optional<ConversationBridgeCommandKind> conversationBridgeCommandKind(std::string_view rawValue) {
  return foundation::caseFromName<ConversationBridgeCommandKind>(rawValue);
}

// A kind that changes the conversation: one runs at a time per web item.
constexpr bool isConversationMutation(ConversationBridgeCommandKind kind) {
  using enum ConversationBridgeCommandKind;
  return kind == threadSettingsUpdate || kind == turnInterrupt || kind == turnSteer || kind == firstMessageStart ||
         kind == threadFirstTurnStart || kind == threadTurnStart;
}
// The one kind admitted before the document's delivery channel is open.
constexpr bool isAdmittedBeforeReady(ConversationBridgeCommandKind kind) {
  return kind == ConversationBridgeCommandKind::responseFeedback;
}
// The one kind the page can cancel ("attachmentPasteCancel").
constexpr bool isCancellableByPage(ConversationBridgeCommandKind kind) {
  return kind == ConversationBridgeCommandKind::attachmentPaste;
}

}  // namespace wayfern
