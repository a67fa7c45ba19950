#pragma once
// Why a list-changing app-server notification did not yield conversation-list evidence. Each case
// says where it came from: the notification's method, or the history projection's own failure.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/thread_id.hpp"
#include "app/agent_runtime/history_projection/conversation_history_projection_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class AgentRuntimeConversationListChangeProjectionFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    paramsObjectMissing,
    threadIdentifierMissing,
    threadIdentifierInvalid,
    history,
    threadNameInvalid
  );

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

  static AgentRuntimeConversationListChangeProjectionFailure paramsObjectMissing(std::string method);
  static AgentRuntimeConversationListChangeProjectionFailure threadIdentifierMissing(std::string method);
  static AgentRuntimeConversationListChangeProjectionFailure threadIdentifierInvalid(std::string method,
                                                                                     ThreadIDValidationFailure failure);
  static AgentRuntimeConversationListChangeProjectionFailure history(ConversationHistoryProjectionFailure failure);
  static AgentRuntimeConversationListChangeProjectionFailure threadNameInvalid();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name, e.g. "threadIdentifierMissing".
  std::string_view code() const;

  friend bool operator==(const AgentRuntimeConversationListChangeProjectionFailure&,
                         const AgentRuntimeConversationListChangeProjectionFailure&) = default;

 private:
  AgentRuntimeConversationListChangeProjectionFailure(Case kind, Payload payload)
      : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
