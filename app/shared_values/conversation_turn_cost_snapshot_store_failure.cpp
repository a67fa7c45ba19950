#include "app/shared_values/conversation_turn_cost_snapshot_store_failure.hpp"

namespace wayfern {

std::string_view ConversationTurnCostSnapshotStoreFailure::code() const {
  return std::visit([](const auto& failure) { return failure.kCode; }, value);
}

bool operator==(const ConversationTurnCostSnapshotStoreFailure&,
                const ConversationTurnCostSnapshotStoreFailure&) = default;

}  // namespace wayfern
