#pragma once
// Why showing a file in the file manager failed.
#include <cstdint>
#include <optional>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ConversationFinderRevealFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    finderActivationRejected,    // the three activation cases carry `frontmostProcessID`
    finderActivationTimedOut,
    dursaBarActivationTimedOut,
    finderApplicationUnavailable,
    cancelled
  );
  Case kind = Case::cancelled;
  // The application that was in front when the attempt ended, when known.
  std::optional<std::int32_t> frontmostProcessID;
  friend bool operator==(const ConversationFinderRevealFailure&, const ConversationFinderRevealFailure&) = default;
};

}  // namespace wayfern
