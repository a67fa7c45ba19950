#pragma once
// Why the per-turn cost snapshots are not available to the conversation pages.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ConversationTurnCostSnapshotCompositionFailure,
  location,  // the store's location is not available
  disabled   // the application composes the snapshots switched off
);

}  // namespace wayfern
