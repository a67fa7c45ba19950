#pragma once
// Names one companion conversation host; each host gets a fresh one when it is made.
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct CompanionConversationHostID {
  foundation::Uuid rawValue;

  static CompanionConversationHostID make() { return {foundation::Uuid::random()}; }
  friend bool operator==(const CompanionConversationHostID&, const CompanionConversationHostID&) = default;
};

}  // namespace wayfern
