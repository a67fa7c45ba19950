#include "app/conversation/window/document/conversation_document_end_reason.hpp"

#include <gtest/gtest.h>

#include <set>

namespace wayfern {
namespace {

TEST(ConversationDocumentEndReasonTest, EveryReasonHasItsOwnFixedText) {
  using enum ConversationDocumentEndReason;
  const std::pair<ConversationDocumentEndReason, std::string_view> table[] = {
      {activationAdmissionFailed, "activation-admission-failed"},
      {activationReservationFailed, "activation-reservation-failed"},
      {activationCancelledForShutdown, "activation-cancelled-for-shutdown"},
      {activationCompositionFailed, "activation-composition-failed"},
      {hostCoordinatorStartFailed, "host-coordinator-start-failed"},
      {hostCancelledBeforeStart, "host-cancelled-before-start"},
      {hostUserCloseSucceeded, "host-user-close-succeeded"},
      {hostUserCloseFailed, "host-user-close-failed"},
      {hostTargetWindowClosed, "host-target-window-closed"},
      {hostTargetProcessTerminated, "host-target-process-terminated"},
      {hostTargetWindowCloseFailed, "host-target-window-close-failed"},
      {hostTargetProcessTerminationFailed, "host-target-process-termination-failed"},
      {hostCoordinatorFailed, "host-coordinator-failed"},
  };
  std::set<std::string_view> texts;
  for (const auto& [reason, expected] : table) {
    EXPECT_EQ(text(reason), expected);
    texts.insert(text(reason));
  }
  EXPECT_EQ(texts.size(), foundation::allCases<ConversationDocumentEndReason>().size()) << "a text is shared or missing";
}

TEST(ConversationDocumentEndReasonTest, OnlyTheFailuresCarryADetailAndTheTargetPairFollowsTheProcessFlag) {
  using enum ConversationDocumentEndReason;
  for (const auto reason : foundation::allCases<ConversationDocumentEndReason>()) {
    const bool failure = reason == hostCoordinatorStartFailed || reason == hostUserCloseFailed ||
                         reason == hostTargetWindowCloseFailed || reason == hostTargetProcessTerminationFailed ||
                         reason == hostCoordinatorFailed;
    EXPECT_EQ(carriesFailureDetail(reason), failure) << text(reason);
  }
  EXPECT_EQ(targetEnded(false), hostTargetWindowClosed);
  EXPECT_EQ(targetEnded(true), hostTargetProcessTerminated);
  EXPECT_EQ(targetCloseFailed(false), hostTargetWindowCloseFailed);
  EXPECT_EQ(targetCloseFailed(true), hostTargetProcessTerminationFailed);
}

}  // namespace
}  // namespace wayfern
