#pragma once
// Where a conversation keeps the cost of its turns: a store, or the reason there is none. Every web
// item holds one; the application as composed holds `unavailable(disabled)`.
#include <expected>
#include <memory>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/shared_values/conversation_turn_cost_snapshot.hpp"
#include "app/shared_values/conversation_turn_cost_snapshot_store_failure.hpp"
#include "app/conversation/page_bridge/bridge/conversation_turn_cost_snapshot_composition_failure.hpp"

namespace wayfern {

class ConversationTurnCostSnapshotStoring {
 public:
  using SnapshotsResult = std::expected<std::vector<ConversationTurnCostSnapshot>, ConversationTurnCostSnapshotStoreFailure>;
  using CommitResult = std::expected<void, ConversationTurnCostSnapshotStoreFailure>;

  virtual ~ConversationTurnCostSnapshotStoring() = default;
  // The thread's snapshots in stored order.
  virtual boost::asio::awaitable<SnapshotsResult> snapshotsForThread(ThreadID threadID) = 0;
  // Stores the snapshot; one already stored unchanged succeeds without a write.
  virtual boost::asio::awaitable<CommitResult> commitSnapshot(ConversationTurnCostSnapshot snapshot) = 0;
};

class ConversationTurnCostSnapshotAccess {
 public:
  static ConversationTurnCostSnapshotAccess available(std::shared_ptr<ConversationTurnCostSnapshotStoring> store) {
    return ConversationTurnCostSnapshotAccess(std::move(store));
  }
  static ConversationTurnCostSnapshotAccess unavailable(ConversationTurnCostSnapshotCompositionFailure failure) {
    return ConversationTurnCostSnapshotAccess(failure);
  }

  // The store, or nullptr when unavailable.
  const std::shared_ptr<ConversationTurnCostSnapshotStoring>* store() const {
    return std::get_if<std::shared_ptr<ConversationTurnCostSnapshotStoring>>(&value_);
  }
  // Why there is no store, or nullptr when available.
  const ConversationTurnCostSnapshotCompositionFailure* unavailableReason() const {
    return std::get_if<ConversationTurnCostSnapshotCompositionFailure>(&value_);
  }

 private:
  using Value = std::variant<std::shared_ptr<ConversationTurnCostSnapshotStoring>, ConversationTurnCostSnapshotCompositionFailure>;
  explicit ConversationTurnCostSnapshotAccess(Value value) : value_(std::move(value)) {}
  Value value_;
};

}  // namespace wayfern
