#include "app/conversation/history_catalog/conversation_history_projection_failure.hpp"

namespace wayfern {

using Failure = ConversationHistoryProjectionFailure;

Failure Failure::threadObjectMissing(std::int64_t index) { return Failure(Case::threadObjectMissing, Index{index}); }
Failure Failure::identifierMissing(std::int64_t index) { return Failure(Case::identifierMissing, Index{index}); }
Failure Failure::identifierInvalid(std::int64_t index, ThreadIDValidationFailure failure) {
  return Failure(Case::identifierInvalid, InvalidIdentifier{index, failure});
}
Failure Failure::workspacePathMissing(std::int64_t index) { return Failure(Case::workspacePathMissing, Index{index}); }
Failure Failure::timestampMissing(std::int64_t index) { return Failure(Case::timestampMissing, Index{index}); }
Failure Failure::statusMissing(std::int64_t index) { return Failure(Case::statusMissing, Index{index}); }
Failure Failure::statusTypeMissing(std::int64_t index) { return Failure(Case::statusTypeMissing, Index{index}); }
Failure Failure::activeFlagsMissing(std::int64_t index) { return Failure(Case::activeFlagsMissing, Index{index}); }
Failure Failure::activeFlagInvalid(std::int64_t index) { return Failure(Case::activeFlagInvalid, Index{index}); }
Failure Failure::ephemeralMissing(std::int64_t index) { return Failure(Case::ephemeralMissing, Index{index}); }
Failure Failure::sourceMissing(std::int64_t index) { return Failure(Case::sourceMissing, Index{index}); }
Failure Failure::sourceInvalid(std::int64_t index) { return Failure(Case::sourceInvalid, Index{index}); }
Failure Failure::responseObjectMissing() { return Failure(Case::responseObjectMissing, std::monostate{}); }
Failure Failure::dataMissing() { return Failure(Case::dataMissing, std::monostate{}); }
Failure Failure::nextCursorInvalid() { return Failure(Case::nextCursorInvalid, std::monostate{}); }

std::string_view Failure::code() const {
  switch (kind_) {
    case Case::threadObjectMissing:
      return "threadObjectMissing";
    case Case::identifierMissing:
      return "identifierMissing";
    case Case::identifierInvalid:
      return "identifierInvalid";
    case Case::workspacePathMissing:
      return "workspacePathMissing";
    case Case::timestampMissing:
      return "timestampMissing";
    case Case::statusMissing:
      return "statusMissing";
    case Case::statusTypeMissing:
      return "statusTypeMissing";
    case Case::activeFlagsMissing:
      return "activeFlagsMissing";
    case Case::activeFlagInvalid:
      return "activeFlagInvalid";
    case Case::ephemeralMissing:
      return "ephemeralMissing";
    case Case::sourceMissing:
      return "sourceMissing";
    case Case::sourceInvalid:
      return "sourceInvalid";
    case Case::responseObjectMissing:
      return "responseObjectMissing";
    case Case::dataMissing:
      return "dataMissing";
    case Case::nextCursorInvalid:
      return "nextCursorInvalid";
  }
  return "unknown";
}

}  // namespace wayfern
