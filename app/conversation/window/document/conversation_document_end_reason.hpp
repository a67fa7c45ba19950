#pragma once
// Why a companion host retired its conversation web item: the text handed to the item's document
// teardown, which keeps it as the item's last document end reason.
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ConversationDocumentEndReason, activationAdmissionFailed, activationReservationFailed,
                      activationCancelledForShutdown, activationCompositionFailed, hostCoordinatorStartFailed,
                      hostCancelledBeforeStart, hostUserCloseSucceeded, hostUserCloseFailed, hostTargetWindowClosed,
                      hostTargetProcessTerminated, hostTargetWindowCloseFailed, hostTargetProcessTerminationFailed,
                      hostCoordinatorFailed)

// The fixed text of a reason ("host-user-close-succeeded").
std::string_view text(ConversationDocumentEndReason reason);
// Whether the host passes the failure's description as the teardown's detail.
bool carriesFailureDetail(ConversationDocumentEndReason reason);

// The end of a host's target: the window closed, or its process ended.
ConversationDocumentEndReason targetEnded(bool processTerminated);
ConversationDocumentEndReason targetCloseFailed(bool processTerminated);

}  // namespace wayfern
