#include "app/conversation/window/document/conversation_document_end_reason.hpp"

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

std::string_view text(ConversationDocumentEndReason reason) {
  using enum ConversationDocumentEndReason;
  switch (reason) {
    case activationAdmissionFailed: return "activation-admission-failed";
    case activationReservationFailed: return "activation-reservation-failed";
    case activationCancelledForShutdown: return "activation-cancelled-for-shutdown";
    case activationCompositionFailed: return "activation-composition-failed";
    case hostCoordinatorStartFailed: return "host-coordinator-start-failed";
    case hostCancelledBeforeStart: return "host-cancelled-before-start";
    case hostUserCloseSucceeded: return "host-user-close-succeeded";
    case hostUserCloseFailed: return "host-user-close-failed";
    case hostTargetWindowClosed: return "host-target-window-closed";
    case hostTargetProcessTerminated: return "host-target-process-terminated";
    case hostTargetWindowCloseFailed: return "host-target-window-close-failed";
    case hostTargetProcessTerminationFailed: return "host-target-process-termination-failed";
    case hostCoordinatorFailed: return "host-coordinator-failed";
  }
  foundation::contractViolation("ConversationDocumentEndReason has no such case");
}

bool carriesFailureDetail(ConversationDocumentEndReason reason) {
  using enum ConversationDocumentEndReason;
  switch (reason) {
    case hostCoordinatorStartFailed:
    case hostUserCloseFailed:
    case hostTargetWindowCloseFailed:
    case hostTargetProcessTerminationFailed:
    case hostCoordinatorFailed: return true;
    default: return false;
  }
}

ConversationDocumentEndReason targetEnded(bool processTerminated) {
  return processTerminated ? ConversationDocumentEndReason::hostTargetProcessTerminated
                           : ConversationDocumentEndReason::hostTargetWindowClosed;
}

ConversationDocumentEndReason targetCloseFailed(bool processTerminated) {
  return processTerminated ? ConversationDocumentEndReason::hostTargetProcessTerminationFailed
                           : ConversationDocumentEndReason::hostTargetWindowCloseFailed;
}

}  // namespace wayfern
