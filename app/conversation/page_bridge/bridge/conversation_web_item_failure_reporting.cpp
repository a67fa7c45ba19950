#include "app/conversation/page_bridge/bridge/conversation_web_item_failure_reporting.hpp"

namespace wayfern {

std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const ConversationWebItemFailure& failure) {
  using Case = ConversationWebItemFailure::Case;
  switch (failure.kind()) {
    case Case::runtime:
    case Case::runtimeAfterFirstMessageScopeTransition:
      return std::get<AgentRuntimeBusFailure>(failure.payload());
    case Case::firstMessage: {
      const auto& firstMessage = std::get<ConversationFirstMessageCoordinatorFailure>(failure.payload());
      if (firstMessage.kind == ConversationFirstMessageCoordinatorFailure::Case::runtime) return firstMessage.busFailure;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

bool isExpectedOperationOutcome(const ConversationWebItemFailure& failure) {
  using Case = ConversationWebItemFailure::Case;
  switch (failure.kind()) {
    case Case::settings:
    case Case::corvaneModelCatalog:
    case Case::corvaneAccount:
    case Case::documentNotCurrent:
    case Case::documentNotReady:
    case Case::conversationMutationInFlight:
    case Case::attachmentPickerCancelled:
    case Case::attachmentPasteCancelled:
    case Case::mcpElicitationURLOpenCancelled:
      return true;
    case Case::browserConnectionSetup: {
      using Setup = ConversationBrowserConnectionSetupFailure::Case;
      const auto setup = std::get<ConversationBrowserConnectionSetupFailure>(failure.payload()).kind;
      return setup == Setup::cancelled || setup == Setup::requestNoLongerActive ||
             setup == Setup::operationAlreadyInProgress;
    }
    default:
      return false;
  }
}

ReportableError reportableError(const ConversationWebItemFailure& failure) {
  return reportableErrorOfCase(failure, "ConversationWebItemFailure", failure.code());
}

}  // namespace wayfern
