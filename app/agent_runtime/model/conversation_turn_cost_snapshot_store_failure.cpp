#include "app/agent_runtime/model/conversation_turn_cost_snapshot_store_failure.hpp"

namespace wayfern {

std::string_view ConversationTurnCostSnapshotStoreFailure::code() const {
  return std::visit([](const auto& failure) { return failure.kCode; }, value);
}

bool operator==(const ConversationTurnCostSnapshotStoreFailure&,
                const ConversationTurnCostSnapshotStoreFailure&) = default;

}  // namespace wayfern
