#pragma once
// Why a list-changing app-server notification did not yield conversation-list evidence. Each case
// says where it came from: the notification's method, or the history projection's own failure.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/history_projection/conversation_history_projection_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_RUNTIME_CONVERSATION_LIST_CHANGE_PROJECTION_FAILURE_CASES                                               \
  ((paramsObjectMissing, Method, ((std::string, method))))                                                            \
  ((threadIdentifierMissing, Method, ((std::string, method))))                                                        \
  ((threadIdentifierInvalid, InvalidThreadIdentifier, ((std::string, method))((ThreadIDValidationFailure, failure)))) \
  ((history, ConversationHistoryProjectionFailure))                                                                   \
  ((threadNameInvalid))

class AgentRuntimeConversationListChangeProjectionFailure {
 public:
  struct Method {
    std::string method;
    friend bool operator==(const Method&, const Method&) = default;
  };
  struct InvalidThreadIdentifier {
    std::string method;
    ThreadIDValidationFailure failure = ThreadIDValidationFailure::emptyAppServerValue;
    friend bool operator==(const InvalidThreadIdentifier&, const InvalidThreadIdentifier&) = default;
  };
  using Payload = std::variant<std::monostate, Method, InvalidThreadIdentifier, ConversationHistoryProjectionFailure>;
  FOUNDATION_FAILURE_CASES(AgentRuntimeConversationListChangeProjectionFailure,
                           AGENT_RUNTIME_CONVERSATION_LIST_CHANGE_PROJECTION_FAILURE_CASES);

  // The case name, e.g. "threadIdentifierMissing".
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
