#include "app/agent_runtime/history_projection/conversation_history_projection_failure.hpp"

namespace wayfern {
namespace {
using Failure = ConversationHistoryProjectionFailure;
}  // namespace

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
  return foundation::caseName(kind_);
}

}  // namespace wayfern
