#pragma once
// Why a runtime thread record, thread status, started-thread notification or listing page was not
// projected into history rows. Record-level cases carry the record's position in its page (0 for a
// notification's thread or status); the page-level cases carry nothing.
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "app/agent_ids/thread_id.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define CONVERSATION_HISTORY_PROJECTION_FAILURE_CASES                                                     \
  ((threadObjectMissing, Index, ((std::int64_t, index))))                                                 \
  ((identifierMissing, Index, ((std::int64_t, index))))                                                   \
  ((identifierInvalid, InvalidIdentifier, ((std::int64_t, index))((ThreadIDValidationFailure, failure)))) \
  ((workspacePathMissing, Index, ((std::int64_t, index))))                                                \
  ((timestampMissing, Index, ((std::int64_t, index))))                                                    \
  ((statusMissing, Index, ((std::int64_t, index))))                                                       \
  ((statusTypeMissing, Index, ((std::int64_t, index))))                                                   \
  ((activeFlagsMissing, Index, ((std::int64_t, index))))                                                  \
  ((activeFlagInvalid, Index, ((std::int64_t, index))))                                                   \
  ((ephemeralMissing, Index, ((std::int64_t, index))))                                                    \
  ((sourceMissing, Index, ((std::int64_t, index))))                                                       \
  ((sourceInvalid, Index, ((std::int64_t, index))))                                                       \
  ((responseObjectMissing))                                                                               \
  ((dataMissing))                                                                                         \
  ((nextCursorInvalid))

class ConversationHistoryProjectionFailure {
 public:
  struct Index {
    std::int64_t index = 0;
    friend bool operator==(const Index&, const Index&) = default;
  };
  struct InvalidIdentifier {
    std::int64_t index = 0;
    ThreadIDValidationFailure failure = ThreadIDValidationFailure::emptyAppServerValue;
    friend bool operator==(const InvalidIdentifier&, const InvalidIdentifier&) = default;
  };
  using Payload = std::variant<std::monostate, Index, InvalidIdentifier>;
  FOUNDATION_FAILURE_CASES(ConversationHistoryProjectionFailure, CONVERSATION_HISTORY_PROJECTION_FAILURE_CASES);

  // The case name, e.g. "activeFlagInvalid".
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
