#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_projection_failure.hpp"

namespace wayfern {

using ListChangeFailure = AgentRuntimeConversationListChangeProjectionFailure;

ListChangeFailure ListChangeFailure::paramsObjectMissing(std::string method) {
  return ListChangeFailure(Case::paramsObjectMissing, Method{std::move(method)});
}

ListChangeFailure ListChangeFailure::threadIdentifierMissing(std::string method) {
  return ListChangeFailure(Case::threadIdentifierMissing, Method{std::move(method)});
}

ListChangeFailure ListChangeFailure::threadIdentifierInvalid(std::string method, ThreadIDValidationFailure failure) {
  return ListChangeFailure(Case::threadIdentifierInvalid, InvalidThreadIdentifier{std::move(method), failure});
}

ListChangeFailure ListChangeFailure::history(ConversationHistoryProjectionFailure failure) {
  return ListChangeFailure(Case::history, std::move(failure));
}

ListChangeFailure ListChangeFailure::threadNameInvalid() {
  return ListChangeFailure(Case::threadNameInvalid, std::monostate{});
}

std::string_view ListChangeFailure::code() const {
  return foundation::caseName(kind_);
}

}  // namespace wayfern
