// The commands the page may send, each answered once by "commandResult" or "failure".
export const commandKinds = Object.freeze([
  'generatedImageReveal', 'attachmentOpen', 'localFileInspect', 'localFileOpen', 'gitChanges',
  'responseFeedback', 'approvalHintClaim', 'threadResume', 'threadTurnsList', 'threadItemsList',
  'threadSettingsUpdate', 'serverRequestResolve', 'mcpElicitationURLOpen', 'browserConnectionSetupResolve',
  'attachmentPick', 'browserUploadFilePick', 'attachmentPaste', 'pastedText', 'corvaneSignIn', 'modelService',
  'screenCapturePermissionPromptResolve', 'modelList', 'permissionProfileList', 'configReadForCurrentWorkspace',
  'configRequirementsRead', 'skillsListForCurrentWorkspace', 'pluginListForCurrentWorkspace', 'pluginRead',
  'pluginInstall', 'appsList', 'mcpServerStatusList', 'turnInterrupt', 'turnSteer', 'firstMessagePrepare',
  'firstMessageStart', 'threadFirstTurnStart', 'threadTurnStart', 'composerConfigurationCommit',
  'composerModelPreferenceCommit', 'composerAgentModePreferenceCommit', 'threadQueueAdd', 'threadQueueList',
  'threadQueueStart', 'threadQueueUpdate', 'threadQueueDelete', 'threadQueueReorder', 'turnCostSnapshotCommit',
]);

// Page messages that are not commands: the native side never answers them.
export const signalKinds = Object.freeze([
  'documentReady', 'newTaskPresentationPrepared', 'newTaskReplacementReady', 'linkContextMenu',
  'informationBlockPreview', 'attachmentPasteCancel', 'accountPricingOpen', 'productTelemetry',
]);

// Conversation-changing commands: the native side runs one at a time per page.
export const mutationKinds = Object.freeze(new Set([
  'threadSettingsUpdate', 'turnInterrupt', 'turnSteer', 'firstMessageStart', 'threadFirstTurnStart',
  'threadTurnStart',
]));

const commandKindSet = new Set(commandKinds);

export function isCommandKind(kind) {
  return commandKindSet.has(kind);
}

export const maximumDeadlineMilliseconds = 300000;
export const maximumRequestIDLength = 128;
