#pragma once
// Why the request factory could not build a request: the target application's bundle identifier is
// not one the history can be scoped to.
#include <string>
#include <variant>

#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define COMPANION_ACTIVATION_REQUEST_FACTORY_FAILURE_CASES ((historyScope, ConversationHistoryApplicationIdentifierFailure))

class CompanionActivationRequestFactoryFailure {
 public:
  using Payload = std::variant<ConversationHistoryApplicationIdentifierFailure>;
  FOUNDATION_FAILURE_CASES(CompanionActivationRequestFactoryFailure, COMPANION_ACTIVATION_REQUEST_FACTORY_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME

  // What went wrong and what to do, for the entry points that show or log it.
  std::string message() const;
};

}  // namespace wayfern
