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
#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/runtime_service/agent_runtime_composition_failure.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel_failure.hpp"
#include "app/shared_values/conversation_turn_cost_snapshot_store_failure.hpp"
#include "app/shared_values/settings_store_failure.hpp"
#include "app/agent_runtime/protocol/vaded_protocol_failure.hpp"
#include "app/browser_integration/connection_setup/conversation_browser_connection_setup_failure.hpp"
#include "app/conversation/attachment_values/conversation_attachment_paste_failure.hpp"
#include "app/conversation/attachment_values/conversation_attachment_picker_failure.hpp"
#include "app/conversation/attachment_values/conversation_browser_upload_authorization_failure.hpp"
#include "app/shared_values/conversation_external_url.hpp"
#include "app/conversation/attachment_values/conversation_finder_reveal_failure.hpp"
#include "app/conversation/attachment_values/conversation_link_clipboard_write_failure.hpp"
#include "app/conversation/attachment_values/conversation_link_download_failure.hpp"
#include "app/conversation/page_bridge/bridge/conversation_first_message_coordinator_failure.hpp"
#include "app/conversation/page_bridge/bridge/conversation_turn_cost_snapshot_composition_failure.hpp"
#include "app/conversation/attachment_values/macos_conversation_attachment_file_access_failure.hpp"
#include "app/conversation/attachment_values/macos_conversation_generated_image_access_failure.hpp"
#include "app/conversation/attachment_values/macos_conversation_local_file_access_failure.hpp"
#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt_resolution_failure.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

// The cases and what each carries.
#define CONVERSATION_WEB_ITEM_FAILURE_CASES                                                  \
  ((runtimeUnavailable, AgentRuntimeCompositionFailure))                                     \
  ((duplicateBridgeRequestID, Text, ((std::string, requestID))))                             \
  ((invalidBridgePayload, VadedProtocolFailure))                                             \
  ((browserConnectionSetup, ConversationBrowserConnectionSetupFailure))                      \
  ((generatedImageAccess, MacOSConversationGeneratedImageAccessFailure))                     \
  ((attachmentFileAccess, MacOSConversationAttachmentFileAccessFailure))                     \
  ((localFileInspection, MacOSConversationLocalFileAccessFailure))                           \
  ((localFileAccess, MacOSConversationLocalFileAccessFailure))                               \
  ((attachmentPicker, ConversationAttachmentPickerFailure))                                  \
  ((browserUploadAuthorization, ConversationBrowserUploadAuthorizationFailure))              \
  ((pastedTextFailed, Text, ((std::string, reason))))                                        \
  ((attachmentPaste, ConversationAttachmentPasteFailure))                                    \
  ((mcpElicitationURL, ConversationExternalURLOpenFailure))                                  \
  ((linkClipboard, ConversationLinkClipboardWriteFailure))                                   \
  ((linkDownload, ConversationLinkDownloadFailure))                                          \
  ((linkFinderReveal, ConversationFinderRevealFailure))                                      \
  ((markdownExternalURL, ConversationExternalURLOpenFailure))                                \
  ((turnCostSnapshotsUnavailable, ConversationTurnCostSnapshotCompositionFailure))           \
  ((turnCostSnapshotStore, ConversationTurnCostSnapshotStoreFailure))                        \
  ((settingsUnavailable, WayfernSettingsCompositionFailure))                                 \
  ((settings, SettingsStoreFailure))                                                         \
  ((presentationTransitionDeadlineWaitFailed, ErrorCode, ((std::int64_t, code))))            \
  ((firstMessage, ConversationFirstMessageCoordinatorFailure))                               \
  ((runtimeAfterFirstMessageScopeTransition, AgentRuntimeBusFailure))                        \
  ((corvaneModelCatalogUnavailable, CorvaneModelCatalogCompositionFailure))                  \
  ((corvaneModelCatalog, CorvaneModelCatalogServiceFailure))                                 \
  ((corvaneAccountsUnavailable, CorvaneAccountCompositionFailure))                           \
  ((corvaneAccount, CorvaneAccountServiceFailure))                                           \
  ((bundleResourceMissing, BundleResource, ((std::string, name))((std::string, extension)))) \
  ((deliveryChannel, AgentRuntimeDeliveryChannelFailure))                                    \
  ((runtime, AgentRuntimeBusFailure))                                                        \
  ((javaScriptDeliveryFailed, ErrorCode, ((std::int64_t, code))))                            \
  ((documentNotCurrent))                                                                     \
  ((documentNotReady))                                                                       \
  ((conversationMutationInFlight))                                                           \
  ((invalidBridgeMessage))                                                                   \
  ((invalidBridgeRequestID))                                                                 \
  ((invalidBridgeDeadline))                                                                  \
  ((invalidServerRequestReply))                                                              \
  ((invalidMcpElicitationURLRequest))                                                        \
  ((invalidBrowserConnectionSetupRequest))                                                   \
  ((invalidGeneratedImageRequest))                                                           \
  ((invalidAttachmentOpenRequest))                                                           \
  ((invalidLocalFileInspectRequest))                                                         \
  ((invalidLocalFileOpenRequest))                                                            \
  ((invalidAttachmentPickerRequest))                                                         \
  ((invalidAttachmentPasteRequest))                                                          \
  ((invalidCorvaneSignInRequest))                                                            \
  ((invalidScreenCapturePermissionPromptRequest))                                            \
  ((screenCapturePermissionPrompt, ScreenCapturePermissionPromptResolutionFailure))          \
  ((attachmentPickerDeadlineExceeded))                                                       \
  ((attachmentPickerCancelled))                                                              \
  ((attachmentPasteDeadlineExceeded))                                                        \
  ((attachmentPasteCancelled))                                                               \
  ((mcpElicitationURLOpenDeadlineExceeded))                                                  \
  ((mcpElicitationURLOpenCancelled))                                                         \
  ((invalidLinkContextMenuRequest))                                                          \
  ((threadRequired))                                                                         \
  ((threadResumeObservationEnded))                                                           \
  ((threadResumeResultDeliveryFailed))                                                       \
  ((workspaceUnavailable))                                                                   \
  ((workspaceResponseInvalid))                                                               \
  ((unboundThreadRequired))                                                                  \
  ((firstMessageCoordinatorMissing))                                                         \
  ((firstMessagePayloadInvalid))                                                             \
  ((invalidComposerConfiguration))                                                           \
  ((invalidTurnCostSnapshot))                                                                \
  ((invalidThreadPermissionRecoverySnapshot))                                                \
  ((invalidFollowUpQueueRequest))                                                            \
  ((invalidThreadFirstTurnRequest))                                                          \
  ((invalidThreadTurnStartRequest))                                                          \
  ((scopeTransitionDeliveryFailed))                                                          \
  ((presentationTransitionDeliveryFailed))                                                   \
  ((presentationTransitionDeadlineExceeded))                                                 \
  ((presentationFocusDeliveryFailed))                                                        \
  ((authenticationNotAccepted))

class ConversationWebItemFailure {
 public:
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
  FOUNDATION_FAILURE_CASES(ConversationWebItemFailure, CONVERSATION_WEB_ITEM_FAILURE_CASES);

  // A case that carries nothing, chosen at run time; a case that carries a value is made by its factory.
  explicit ConversationWebItemFailure(Case kind);

  // The identifier the page receives as "code"; defined for every case.
  std::string code() const;
  // "caseName" or "caseName(<carried values>)".
  std::string plainText() const;
};

}  // namespace wayfern
