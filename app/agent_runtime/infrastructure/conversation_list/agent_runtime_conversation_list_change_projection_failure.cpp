#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_projection_failure.hpp"

namespace wayfern {

using Failure = AgentRuntimeConversationListChangeProjectionFailure;

Failure Failure::paramsObjectMissing(std::string method) {
  return Failure(Case::paramsObjectMissing, Method{std::move(method)});
}

Failure Failure::threadIdentifierMissing(std::string method) {
  return Failure(Case::threadIdentifierMissing, Method{std::move(method)});
}

Failure Failure::threadIdentifierInvalid(std::string method, ThreadIDValidationFailure failure) {
  return Failure(Case::threadIdentifierInvalid, InvalidThreadIdentifier{std::move(method), failure});
}

Failure Failure::history(ConversationHistoryProjectionFailure failure) {
  return Failure(Case::history, std::move(failure));
}

Failure Failure::threadNameInvalid() { return Failure(Case::threadNameInvalid, std::monostate{}); }

std::string_view Failure::code() const {
  return foundation::caseName(kind_);
}

}  // namespace wayfern
