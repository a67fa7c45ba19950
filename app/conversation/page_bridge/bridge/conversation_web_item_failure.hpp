#pragma once
// Every way a conversation page's message, command, delivery or page-initiated action can fail. The
// page sees `code()` (a stable identifier in lower camel case); `plainText()` renders the whole value,
// carried failures included, for the page's evidence text, the item's last failure and telemetry.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/shared_values/account/corvane_account_composition_failure.hpp"
#include "app/shared_values/account/corvane_account_service_failure.hpp"
#include "app/account/model_catalog_service/corvane_model_catalog_state.hpp"
#include "app/agent_runtime/bus/failure/agent_runtime_bus_failure.hpp"
#include "app/runtime_composition/agent_runtime_composition_failure.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel_failure.hpp"
#include "app/shared_values/conversation_turn_cost_snapshot_store_failure.hpp"
#include "app/shared_values/settings_store_failure.hpp"
#include "app/agent_runtime/protocol/vaded_protocol_failure.hpp"
#include "app/browser_integration/connection_setup/conversation_browser_connection_setup_failure.hpp"
#include "app/conversation/attachments/conversation_attachment_paste_failure.hpp"
#include "app/conversation/attachments/conversation_attachment_picker_failure.hpp"
#include "app/conversation/attachments/conversation_browser_upload_authorization_failure.hpp"
#include "app/shared_values/conversation_external_url.hpp"
#include "app/conversation/attachments/conversation_finder_reveal_failure.hpp"
#include "app/conversation/attachments/conversation_link_clipboard_write_failure.hpp"
#include "app/conversation/attachments/conversation_link_download_failure.hpp"
#include "app/conversation/commands/conversation_first_message_coordinator_failure.hpp"
#include "app/conversation/commands/conversation_turn_cost_snapshot_composition_failure.hpp"
#include "app/conversation/desktop_services/macos_conversation_attachment_file_access_failure.hpp"
#include "app/conversation/desktop_services/macos_conversation_generated_image_access_failure.hpp"
#include "app/conversation/desktop_services/macos_conversation_local_file_access_failure.hpp"
#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt_resolution_failure.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

class ConversationWebItemFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    runtimeUnavailable,
    duplicateBridgeRequestID,
    invalidBridgePayload,
    browserConnectionSetup,
    generatedImageAccess,
    attachmentFileAccess,
    localFileInspection,
    localFileAccess,
    attachmentPicker,
    browserUploadAuthorization,
    pastedTextFailed,
    attachmentPaste,
    mcpElicitationURL,
    linkClipboard,
    linkDownload,
    linkFinderReveal,
    markdownExternalURL,
    turnCostSnapshotsUnavailable,
    turnCostSnapshotStore,
    settingsUnavailable,
    settings,
    presentationTransitionDeadlineWaitFailed,
    firstMessage,
    runtimeAfterFirstMessageScopeTransition,
    corvaneModelCatalogUnavailable,
    corvaneModelCatalog,
    corvaneAccountsUnavailable,
    corvaneAccount,
    bundleResourceMissing,
    deliveryChannel,
    runtime,
    javaScriptDeliveryFailed,
    documentNotCurrent,
    documentNotReady,
    conversationMutationInFlight,
    invalidBridgeMessage,
    invalidBridgeRequestID,
    invalidBridgeDeadline,
    invalidServerRequestReply,
    invalidMcpElicitationURLRequest,
    invalidBrowserConnectionSetupRequest,
    invalidGeneratedImageRequest,
    invalidAttachmentOpenRequest,
    invalidLocalFileInspectRequest,
    invalidLocalFileOpenRequest,
    invalidAttachmentPickerRequest,
    invalidAttachmentPasteRequest,
    invalidCorvaneSignInRequest,
    invalidScreenCapturePermissionPromptRequest,
    screenCapturePermissionPrompt,
    attachmentPickerDeadlineExceeded,
    attachmentPickerCancelled,
    attachmentPasteDeadlineExceeded,
    attachmentPasteCancelled,
    mcpElicitationURLOpenDeadlineExceeded,
    mcpElicitationURLOpenCancelled,
    invalidLinkContextMenuRequest,
    threadRequired,
    threadResumeObservationEnded,
    threadResumeResultDeliveryFailed,
    workspaceUnavailable,
    workspaceResponseInvalid,
    unboundThreadRequired,
    firstMessageCoordinatorMissing,
    firstMessagePayloadInvalid,
    invalidComposerConfiguration,
    invalidTurnCostSnapshot,
    invalidThreadPermissionRecoverySnapshot,
    invalidFollowUpQueueRequest,
    invalidThreadFirstTurnRequest,
    invalidThreadTurnStartRequest,
    scopeTransitionDeliveryFailed,
    presentationTransitionDeliveryFailed,
    presentationTransitionDeadlineExceeded,
    presentationFocusDeliveryFailed,
    authenticationNotAccepted
  );

  // The text of `duplicateBridgeRequestID` (the refused request id) and `pastedTextFailed` (the reason).
  struct Text {
    std::string value;
    friend bool operator==(const Text&, const Text&) = default;
  };
  // The platform's error code of `javaScriptDeliveryFailed` and `presentationTransitionDeadlineWaitFailed`.
  struct ErrorCode {
    std::int64_t value = 0;
    friend bool operator==(const ErrorCode&, const ErrorCode&) = default;
  };
  struct BundleResource {
    std::string name;
    std::string extension;
    friend bool operator==(const BundleResource&, const BundleResource&) = default;
  };
  using Payload = std::variant<
      std::monostate, Text, ErrorCode, BundleResource, AgentRuntimeCompositionFailure, VadedProtocolFailure,
      ConversationBrowserConnectionSetupFailure, MacOSConversationGeneratedImageAccessFailure,
      MacOSConversationAttachmentFileAccessFailure, MacOSConversationLocalFileAccessFailure,
      ConversationAttachmentPickerFailure, ConversationBrowserUploadAuthorizationFailure,
      ConversationAttachmentPasteFailure, ConversationExternalURLOpenFailure, ConversationLinkClipboardWriteFailure,
      ConversationLinkDownloadFailure, ConversationFinderRevealFailure, ConversationTurnCostSnapshotCompositionFailure,
      ConversationTurnCostSnapshotStoreFailure, WayfernSettingsCompositionFailure, SettingsStoreFailure,
      ConversationFirstMessageCoordinatorFailure, AgentRuntimeBusFailure, CorvaneModelCatalogCompositionFailure,
      CorvaneModelCatalogServiceFailure, CorvaneAccountCompositionFailure, CorvaneAccountServiceFailure,
      AgentRuntimeDeliveryChannelFailure, ScreenCapturePermissionPromptResolutionFailure>;

  // A case that carries nothing; a case that carries a value is made by its own function below.
  explicit ConversationWebItemFailure(Case kind);

  static ConversationWebItemFailure runtimeUnavailable(AgentRuntimeCompositionFailure failure);
  static ConversationWebItemFailure duplicateBridgeRequestID(std::string requestID);
  static ConversationWebItemFailure invalidBridgePayload(VadedProtocolFailure failure);
  static ConversationWebItemFailure browserConnectionSetup(ConversationBrowserConnectionSetupFailure failure);
  static ConversationWebItemFailure generatedImageAccess(MacOSConversationGeneratedImageAccessFailure failure);
  static ConversationWebItemFailure attachmentFileAccess(MacOSConversationAttachmentFileAccessFailure failure);
  static ConversationWebItemFailure localFileInspection(MacOSConversationLocalFileAccessFailure failure);
  static ConversationWebItemFailure localFileAccess(MacOSConversationLocalFileAccessFailure failure);
  static ConversationWebItemFailure attachmentPicker(ConversationAttachmentPickerFailure failure);
  static ConversationWebItemFailure browserUploadAuthorization(ConversationBrowserUploadAuthorizationFailure failure);
  static ConversationWebItemFailure pastedTextFailed(std::string reason);
  static ConversationWebItemFailure attachmentPaste(ConversationAttachmentPasteFailure failure);
  static ConversationWebItemFailure mcpElicitationURL(ConversationExternalURLOpenFailure failure);
  static ConversationWebItemFailure linkClipboard(ConversationLinkClipboardWriteFailure failure);
  static ConversationWebItemFailure linkDownload(ConversationLinkDownloadFailure failure);
  static ConversationWebItemFailure linkFinderReveal(ConversationFinderRevealFailure failure);
  static ConversationWebItemFailure markdownExternalURL(ConversationExternalURLOpenFailure failure);
  static ConversationWebItemFailure turnCostSnapshotsUnavailable(ConversationTurnCostSnapshotCompositionFailure failure);
  static ConversationWebItemFailure turnCostSnapshotStore(ConversationTurnCostSnapshotStoreFailure failure);
  static ConversationWebItemFailure settingsUnavailable(WayfernSettingsCompositionFailure failure);
  static ConversationWebItemFailure settings(SettingsStoreFailure failure);
  static ConversationWebItemFailure presentationTransitionDeadlineWaitFailed(std::int64_t code);
  static ConversationWebItemFailure firstMessage(ConversationFirstMessageCoordinatorFailure failure);
  static ConversationWebItemFailure runtimeAfterFirstMessageScopeTransition(AgentRuntimeBusFailure failure);
  static ConversationWebItemFailure corvaneModelCatalogUnavailable(CorvaneModelCatalogCompositionFailure failure);
  static ConversationWebItemFailure corvaneModelCatalog(CorvaneModelCatalogServiceFailure failure);
  static ConversationWebItemFailure corvaneAccountsUnavailable(CorvaneAccountCompositionFailure failure);
  static ConversationWebItemFailure corvaneAccount(CorvaneAccountServiceFailure failure);
  static ConversationWebItemFailure bundleResourceMissing(std::string name, std::string extension);
  static ConversationWebItemFailure deliveryChannel(AgentRuntimeDeliveryChannelFailure failure);
  static ConversationWebItemFailure runtime(AgentRuntimeBusFailure failure);
  static ConversationWebItemFailure javaScriptDeliveryFailed(std::int64_t code);
  static ConversationWebItemFailure screenCapturePermissionPrompt(ScreenCapturePermissionPromptResolutionFailure failure);

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The identifier the page receives as "code"; defined for every case.
  std::string code() const;
  // "caseName" or "caseName(<carried values>)".
  std::string plainText() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(ConversationWebItemFailure, Payload);

 private:
  ConversationWebItemFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
