#pragma once
// Why a new-task transition failed: a page failed (the replacement's document, the incumbent's
// presentation, or the registry work settled first), the 3 s passed with a side still silent, or
// the wait for them failed.
#include <cstdint>
#include <variant>

#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define COMPANION_NEW_TASK_TRANSITION_FAILURE_CASES                                                        \
  ((presentation, ConversationWebItemFailure))                                                             \
  ((deadlineExceeded, CompanionNewTaskTransitionFailure::SilentSides,                                      \
    ((bool, waitingForIncumbent))((bool, waitingForReplacement))))                                         \
  ((deadlineWaitFailed, CompanionNewTaskTransitionFailure::WaitError, ((std::int64_t, code))))

class CompanionNewTaskTransitionFailure {
 public:
  struct SilentSides {
    bool waitingForIncumbent = false;
    bool waitingForReplacement = false;
    friend bool operator==(const SilentSides&, const SilentSides&) = default;
  };
  struct WaitError {
    std::int64_t code = 0;
    friend bool operator==(const WaitError&, const WaitError&) = default;
  };
  using Payload = std::variant<ConversationWebItemFailure, SilentSides, WaitError>;
  FOUNDATION_FAILURE_CASES(CompanionNewTaskTransitionFailure, COMPANION_NEW_TASK_TRANSITION_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
