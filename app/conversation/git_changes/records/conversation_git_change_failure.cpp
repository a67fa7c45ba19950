#include "app/conversation/git_changes/records/conversation_git_change_failure.hpp"

namespace wayfern {

std::string_view ConversationGitChangeFailure::code() const {
  switch (kind) {
    case ConversationGitChangeFailureKind::gitFailed:
    case ConversationGitChangeFailureKind::invalidRequest:
    case ConversationGitChangeFailureKind::invalidHistory:
    case ConversationGitChangeFailureKind::turnNotFound:
      return "unavailable";
    default:
      return foundation::caseName(kind);
  }
}

std::string ConversationGitChangeFailure::describe() const {
  std::string text(foundation::caseName(kind));
  if (!gitErrorOutput.empty()) text += ": " + gitErrorOutput;
  return text;
}

std::string ConversationGitChangeError::describe() const { return failure_ ? failure_->describe() : description_; }

std::string conversationGitChangeFailureCode(const ConversationGitChangeError& error) {
  return error.failure() ? std::string(error.failure()->code()) : std::string("unavailable");
}

}  // namespace wayfern
