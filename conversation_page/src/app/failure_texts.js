// Short texts for the failure codes the page can meet: the native side's codes, the agent runtime bus's
// codes it passes through, and the page's own. Unknown codes get a general text that still names the code.

const texts = new Map(Object.entries({
  runtimeUnavailable: 'The agent is not available right now.',
  duplicateBridgeRequestID: 'That request was already sent.',
  invalidBridgePayload: 'The request could not be read.',
  generatedImageUnavailable: 'The generated image is not available.',
  attachmentOpenFailed: 'The attachment could not be opened.',
  localFileInspectFailed: 'The file could not be inspected.',
  localFileOpenFailed: 'The file could not be opened.',
  attachmentPickerFailed: 'Files could not be picked.',
  browserUploadAuthorizationFailed: 'The upload was not allowed.',
  pastedTextFailed: 'The pasted text could not be kept.',
  attachmentPasteFailed: 'The pasted content could not be attached.',
  attachmentPasteNotHandled: 'Nothing in what was dropped or pasted could be attached.',
  mcpElicitationURLOpenRejected: 'The link could not be opened.',
  mcpElicitationURLInvalid: 'The link is not safe to open.',
  linkClipboardWriteFailed: 'The link could not be copied.',
  linkDownloadFailed: 'The download failed.',
  linkFinderRevealFailed: 'The downloaded file could not be shown.',
  markdownExternalURLOpenFailed: 'The link could not be opened.',
  turnCostSnapshotsUnavailable: 'Usage records are not available.',
  turnCostSnapshotPersistenceFailed: 'Usage could not be saved.',
  settingsUnavailable: 'Settings are not available.',
  settingsPersistenceFailed: 'The setting could not be saved.',
  presentationTransitionDeadlineWaitFailed: 'The new task could not be opened in time.',
  conversationActivationAssociationFailed: 'The conversation could not be linked to its window.',
  conversationBindingPersistenceFailed: 'The conversation could not be saved.',
  firstMessageFailed: 'The conversation could not be started.',
  corvaneModelCatalogUnavailable: 'The model list is not available.',
  corvaneModelCatalogLoadFailed: 'The model list could not be loaded.',
  corvaneAccountUnavailable: 'Your account is not available.',
  corvaneAccountFailed: 'Your account could not be checked.',
  bundleResourceMissing: 'Part of the application is missing.',
  deliveryChannel: 'The connection to the agent was interrupted.',
  javaScriptDeliveryFailed: 'The conversation could not be updated.',
  documentNotCurrent: 'This view is out of date.',
  documentNotReady: 'The conversation is still connecting.',
  conversationMutationInFlight: 'Another change is still in progress.',
  invalidBridgeMessage: 'The request was not understood.',
  invalidBridgeRequestID: 'The request was not understood.',
  invalidBridgeDeadline: 'The request was not understood.',
  invalidMcpElicitationURLRequest: 'The link request is no longer valid.',
  invalidBrowserConnectionSetupRequest: 'The browser setup request is not valid.',
  invalidGeneratedImageRequest: 'The image request is not valid.',
  invalidAttachmentOpenRequest: 'The attachment request is not valid.',
  invalidLocalFileInspectRequest: 'The file request is not valid.',
  invalidLocalFileOpenRequest: 'The file request is not valid.',
  invalidAttachmentPickerRequest: 'The picker request is not valid.',
  invalidAttachmentPasteRequest: 'The paste request is not valid.',
  invalidCorvaneSignInRequest: 'The sign-in request is not valid.',
  invalidScreenCapturePermissionPromptRequest: 'The permission request is not valid.',
  screenCapturePermissionPromptNotPending: 'No permission request is waiting.',
  attachmentPickerDeadlineExceeded: 'Picking files took too long.',
  attachmentPickerCancelled: 'Picking files was cancelled.',
  attachmentPasteDeadlineExceeded: 'Pasting took too long.',
  attachmentPasteCancelled: 'Pasting was cancelled.',
  mcpElicitationURLOpenDeadlineExceeded: 'Opening the link took too long.',
  mcpElicitationURLOpenCancelled: 'Opening the link was cancelled.',
  invalidLinkContextMenuRequest: 'The link menu could not be shown.',
  threadResumeObservationEnded: 'The conversation could not be reopened.',
  threadResumeResultDeliveryFailed: 'The conversation could not be reopened.',
  threadResumeRefusedAfterRestart: 'The restarted agent could not reopen this conversation. Start a new task to go on.',
  unboundThreadRequired: 'This conversation has already started.',
  firstMessageCoordinatorMissing: 'A new conversation cannot be started here.',
  firstMessagePayloadInvalid: 'The first message could not be sent.',
  invalidComposerConfiguration: 'The model or permission choice is not valid.',
  invalidTurnCostSnapshot: 'Usage could not be recorded.',
  invalidThreadFirstTurnRequest: 'The message could not be sent.',
  invalidThreadTurnStartRequest: 'The message could not be sent.',
  scopeTransitionDeliveryFailed: 'The new conversation could not be shown.',
  presentationTransitionDeliveryFailed: 'The new task could not be shown.',
  presentationTransitionDeadlineExceeded: 'The new task took too long to open.',
  presentationFocusDeliveryFailed: 'The message field could not be focused.',
  authenticationNotAccepted: 'Sign in to send messages.',
  corvaneAuthenticationRequired: 'Sign in to your account first.',
  modelServiceNewConversationRequired: 'This conversation keeps its model service; start a new conversation to use another.',
  threadRequired: 'This conversation has not started yet.',
  workspaceUnavailable: 'The conversation\'s folder is not available.',
  workspaceResponseInvalid: 'The agent reported another folder for this conversation.',
  invalidThreadPermissionRecoverySnapshot: 'These permissions cannot be applied.',
  invalidServerRequestReply: 'The answer could not be sent.',
  invalidFollowUpQueueRequest: 'The follow-up could not be changed.',
  invalidPayload: 'The agent cannot take this request.',
  deadlineExceeded: 'The agent did not answer in time.',
  deadlineExceededOutcomeUnknown: 'Sent, but the agent did not answer in time; it may have run.',
  turnStartAlreadyPending: 'A message is already being sent.',
  serverRequestNotPending: 'This request was already answered.',
  serverRequestIdentityMismatch: 'This request has changed; check it again.',
  pageBridgeUnavailable: 'The application is not connected to this view.',
  pageCommandDeadlineExceeded: 'No answer came in time.',
  pageCommandsReset: 'The connection was reset; try again.',
  pageDocumentEnded: 'This view was closed.',
  browserSetupTargetContextMismatch: 'This conversation is not attached to that browser window.',
  browserSetupStoreArtifactUnavailable: 'The browser extension is not available for this application.',
  browserSetupDeadlineExceeded: 'The browser setup took too long.',
  browserSetupCancelled: 'The browser setup was cancelled.',
  browserSetupRequestNoLongerActive: 'The agent no longer waits for this setup.',
  browserSetupOperationAlreadyInProgress: 'The browser is already being set up.',
  browserSetupAutomaticConnectionUnavailable: 'The browser cannot be connected by itself; choose how to go on.',
  browserSetupAutomationReadFailed: 'The browser could not be read.',
  browserSetupStoreOpenOutcomeUnknown: 'The store page may not have opened; check the browser.',
  browserSetupChromeUnavailable: 'The browser is not installed or could not be started.',
  browserSetupSourceWindowUnavailable: 'The browser window is no longer open.',
  browserSetupSourceWindowOwnerMismatch: 'That window belongs to another program.',
  browserSetupSourceWindowIneligible: 'That browser window cannot be used for the setup.',
  browserSetupSourceChromeIdentityInvalid: 'That browser could not be identified.',
  browserSetupAccessibilityUnavailable: 'The desktop accessibility service is not available.',
  browserSetupTargetActivationFailed: 'The browser window could not be brought forward.',
  browserSetupTargetWindowMappingFailed: 'The browser window could not be found.',
  browserSetupAutomationPermissionDenied: 'The browser did not let the application control it.',
  browserSetupAutomationResponseInvalid: 'The browser gave an answer that could not be read.',
  browserSetupStoreOpenRejected: 'The browser refused to open the store page.',
  'browserProgram.sourceWindowUnavailable': 'The browser window beside this task could not be confirmed as a browser the '
    + 'application can connect to. Open the task beside a Google Chrome window, or start it with New Task from the home window.',
}));

// The words for `code` when the page has them; nothing for a code it does not know.
export function knownFailureText(code) {
  return typeof code === 'string' && texts.has(code) ? texts.get(code) : null;
}

// A request that left and whose answer never came: it may have run, so it is not "not sent".
export function isOutcomeUnknown(code) {
  return typeof code === 'string' && (code.endsWith('OutcomeUnknown') || code === 'pageCommandDeadlineExceeded');
}

export function failureText(code) {
  if (typeof code === 'string' && texts.has(code)) return texts.get(code);
  if (typeof code === 'string' && code.startsWith('browserSetup')) return 'The browser could not be set up.';
  // The browser integration's own failures: the connection's registration could not be prepared.
  if (typeof code === 'string' && (code.startsWith('corvaneZurirevi') || code.startsWith('nativeMessaging'))) {
    return 'The browser connection could not be prepared.';
  }
  if (typeof code === 'string' && code.startsWith('serverError')) return 'The agent refused the request.';
  return `Something went wrong (${typeof code === 'string' && code ? code : 'unknown'}).`;
}
