#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(ConversationWebItemFailure, CONVERSATION_WEB_ITEM_FAILURE_CASES);

namespace {

using Failure = ConversationWebItemFailure;
using Case = Failure::Case;

// A carried value whose cases are a named enumeration, with an optional number, e.g.
// "fileUnavailable(errorNumber: 2)".
template <class Carried>
std::string kindWithNumber(const Carried& carried, std::string_view label, const auto& number) {
  foundation::FailureText text(carried.kind);
  if (number) text.integer(label, *number);
  return text.plain();
}

// The rendered form of what a case carries; empty for a case without payload.
struct CarriedTextOfWebItemFailure {
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(const Failure::Text& text) const { return foundation::quotedText(text.value); }
  std::string operator()(const Failure::ErrorCode& code) const { return std::to_string(code.value); }
  std::string operator()(const Failure::BundleResource& resource) const {
    return "name: " + foundation::quotedText(resource.name) + ", extension: " + foundation::quotedText(resource.extension);
  }
  // The case alone: the composition's full text form lives with the composition root.
  std::string operator()(const AgentRuntimeCompositionFailure& failure) const {
    return std::string(foundation::caseName(failure.kind()));
  }
  std::string operator()(const VadedProtocolFailure& failure) const { return failure.plainText(); }
  std::string operator()(const ConversationBrowserConnectionSetupFailure& failure) const {
    foundation::FailureText text(failure.kind);
    if (failure.kind == ConversationBrowserConnectionSetupFailure::Case::integration) text.raw("", failure.code());
    if (failure.storeOpenFailure) {
      text.raw("", kindWithNumber(*failure.storeOpenFailure, "code", failure.storeOpenFailure->errorNumber));
    }
    return text.plain();
  }
  std::string operator()(MacOSConversationGeneratedImageAccessFailure failure) const {
    return std::string(foundation::caseName(failure));
  }
  std::string operator()(const MacOSConversationAttachmentFileAccessFailure& failure) const {
    return kindWithNumber(failure, "code", failure.errorNumber);
  }
  std::string operator()(const MacOSConversationLocalFileAccessFailure& failure) const {
    return kindWithNumber(failure, "code", failure.errorNumber);
  }
  std::string operator()(ConversationAttachmentPickerFailure failure) const {
    return std::string(foundation::caseName(failure));
  }
  std::string operator()(const ConversationBrowserUploadAuthorizationFailure& failure) const {
    return kindWithNumber(failure, "code", failure.errorNumber);
  }
  std::string operator()(const ConversationAttachmentPasteFailure& failure) const {
    return kindWithNumber(failure, "code", failure.errorNumber);
  }
  std::string operator()(ConversationExternalURLOpenFailure failure) const {
    return std::string(foundation::caseName(failure));
  }
  std::string operator()(const ConversationLinkClipboardWriteFailure& failure) const {
    foundation::FailureText text(failure.kind);
    if (failure.urlFailure) text.raw("", foundation::caseName(*failure.urlFailure));
    return text.plain();
  }
  std::string operator()(const ConversationLinkDownloadFailure& failure) const {
    foundation::FailureText text(failure.kind);
    if (failure.urlFailure) text.raw("", foundation::caseName(*failure.urlFailure));
    if (failure.errorNumber) text.integer("code", *failure.errorNumber);
    return text.plain();
  }
  std::string operator()(const ConversationFinderRevealFailure& failure) const {
    return kindWithNumber(failure, "frontmostProcessID", failure.frontmostProcessID);
  }
  std::string operator()(ConversationTurnCostSnapshotCompositionFailure failure) const {
    return std::string(foundation::caseName(failure));
  }
  std::string operator()(const ConversationTurnCostSnapshotStoreFailure& failure) const {
    return std::string(failure.code());
  }
  std::string operator()(const WayfernSettingsCompositionFailure& failure) const {
    return foundation::FailureText(failure.kind).integer("code", failure.location.code).plain();
  }
  std::string operator()(const SettingsStoreFailure& failure) const { return std::string(failure.code()); }
  std::string operator()(const ConversationFirstMessageCoordinatorFailure& failure) const {
    foundation::FailureText text(failure.kind);
    if (failure.busFailure) text.raw("", failure.busFailure->diagnosticCode());
    if (failure.threadID) text.text("threadID", *failure.threadID);
    return text.plain();
  }
  std::string operator()(const AgentRuntimeBusFailure& failure) const { return failure.diagnosticCode(); }
  std::string operator()(CorvaneModelCatalogCompositionFailure failure) const {
    return std::string(foundation::caseName(failure));
  }
  std::string operator()(const CorvaneModelCatalogServiceFailure& failure) const { return failure.plainText(); }
  std::string operator()(const CorvaneAccountCompositionFailure& failure) const { return std::string(failure.code()); }
  std::string operator()(const CorvaneAccountServiceFailure& failure) const { return std::string(failure.code()); }
  std::string operator()(const AgentRuntimeDeliveryChannelFailure& failure) const {
    foundation::FailureText text(failure.kind());
    if (failure.clientFailure()) text.raw("", failure.clientFailure()->plainText());
    return text.plain();
  }
  std::string operator()(ScreenCapturePermissionPromptResolutionFailure failure) const {
    return std::string(foundation::caseName(failure));
  }
};

std::string firstMessageCode(const ConversationFirstMessageCoordinatorFailure& failure) {
  using FirstMessageCase = ConversationFirstMessageCoordinatorFailure::Case;
  switch (failure.kind) {
    case FirstMessageCase::activationAssociationAfterBindingPersisted: return "conversationActivationAssociationFailed";
    case FirstMessageCase::bindingCommitAfterThreadCreated: return "conversationBindingPersistenceFailed";
    case FirstMessageCase::runtime:
      if (failure.busFailure) return failure.busFailure->diagnosticCode();
      return "firstMessageFailed";
    default: return "firstMessageFailed";
  }
}

// Cases whose code is not their name and not derived from what they carry.
std::string_view renamedCode(Case kind) {
  switch (kind) {
    case Case::generatedImageAccess: return "generatedImageUnavailable";
    case Case::attachmentFileAccess: return "attachmentOpenFailed";
    case Case::localFileInspection: return "localFileInspectFailed";
    case Case::localFileAccess: return "localFileOpenFailed";
    case Case::attachmentPicker: return "attachmentPickerFailed";
    case Case::browserUploadAuthorization: return "browserUploadAuthorizationFailed";
    case Case::attachmentPaste: return "attachmentPasteFailed";
    case Case::linkClipboard: return "linkClipboardWriteFailed";
    case Case::linkDownload: return "linkDownloadFailed";
    case Case::linkFinderReveal: return "linkFinderRevealFailed";
    case Case::markdownExternalURL: return "markdownExternalURLOpenFailed";
    case Case::turnCostSnapshotStore: return "turnCostSnapshotPersistenceFailed";
    case Case::settings: return "settingsPersistenceFailed";
    case Case::corvaneModelCatalog: return "corvaneModelCatalogLoadFailed";
    case Case::corvaneAccountsUnavailable: return "corvaneAccountUnavailable";
    case Case::corvaneAccount: return "corvaneAccountFailed";
    case Case::screenCapturePermissionPrompt: return "screenCapturePermissionPromptNotPending";
    default: return foundation::caseName(kind);
  }
}


bool carriesValue(Case kind) {
  return kind <= Case::javaScriptDeliveryFailed || kind == Case::screenCapturePermissionPrompt;
}

}  // namespace

ConversationWebItemFailure::ConversationWebItemFailure(Case kind) : kind_(kind) {
  if (carriesValue(kind)) {
    foundation::contractViolation("ConversationWebItemFailure case " + std::string(foundation::caseName(kind)) +
                                  " carries a value; make it with its own function");
  }
}

std::string ConversationWebItemFailure::code() const {
  switch (kind_) {
    case Case::browserConnectionSetup:
      return std::get<ConversationBrowserConnectionSetupFailure>(payload_).code();
    case Case::mcpElicitationURL:
      return std::get<ConversationExternalURLOpenFailure>(payload_) == ConversationExternalURLOpenFailure::systemOpenRejected
                 ? "mcpElicitationURLOpenRejected"
                 : "mcpElicitationURLInvalid";
    case Case::firstMessage: return firstMessageCode(std::get<ConversationFirstMessageCoordinatorFailure>(payload_));
    case Case::runtimeAfterFirstMessageScopeTransition:
    case Case::runtime: return std::get<AgentRuntimeBusFailure>(payload_).diagnosticCode();
    default: return std::string(renamedCode(kind_));
  }
}

std::string ConversationWebItemFailure::plainText() const {
  std::string text(foundation::caseName(kind_));
  const std::string carried = std::visit(CarriedTextOfWebItemFailure{}, payload_);
  if (!carried.empty()) text += "(" + carried + ")";
  return text;
}

}  // namespace wayfern
