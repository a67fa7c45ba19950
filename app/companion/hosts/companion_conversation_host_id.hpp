#pragma once
// The identity of one companion's conversation host, the key of the host collection's index.
#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct CompanionConversationHostID : foundation::TypedID<CompanionConversationHostID, foundation::Uuid> {};

}  // namespace wayfern
