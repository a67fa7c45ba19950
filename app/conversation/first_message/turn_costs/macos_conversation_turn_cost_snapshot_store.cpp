#include "app/conversation/first_message/turn_costs/macos_conversation_turn_cost_snapshot_store.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "app/shared_values/conversation_turn_cost_snapshot_policy.hpp"

namespace wayfern {

MacOSConversationTurnCostSnapshotStore::MacOSConversationTurnCostSnapshotStore(
    const boost::asio::any_io_executor& executor, std::filesystem::path fileURL, foundation::BlockingExecutor& blocking,
    foundation::AtomicFileWriter writer)
    : Actor(executor), fileURL_(std::move(fileURL)), blocking_(blocking), writer_(std::move(writer)) {}

foundation::AtomicFileWriter MacOSConversationTurnCostSnapshotStore::defaultWriter() {
  return [](const std::filesystem::path& path, std::string_view bytes, const foundation::AtomicWriteOptions& options) {
    return foundation::writeFileAtomically(path, bytes, options);
  };
}

boost::asio::awaitable<std::expected<TurnCostSnapshotPayload, ConversationTurnCostSnapshotStoreFailure>>
MacOSConversationTurnCostSnapshotStore::payload() {
  requireOwnStrand();
  if (cachedPayload_) co_return *cachedPayload_;
  // Named: g++ 12 mishandles a temporary lambda inside a co_await expression.
  auto load = [file = fileURL_] { return loadTurnCostSnapshotFile(file); };
  auto loaded = co_await blocking_.run(std::move(load));
  // Another call may have loaded or written meanwhile; its result is the newer one.
  if (cachedPayload_) co_return *cachedPayload_;
  if (loaded) cachedPayload_ = *loaded;
  co_return loaded;
}

boost::asio::awaitable<ConversationTurnCostSnapshotStoring::SnapshotsResult>
MacOSConversationTurnCostSnapshotStore::snapshotsForThread(ThreadID threadID) {
  return onStrand([this, threadID = std::move(threadID)]() -> boost::asio::awaitable<SnapshotsResult> {
    auto stored = co_await payload();
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    std::vector<ConversationTurnCostSnapshot> snapshots;
    std::ranges::copy_if(stored->snapshots, std::back_inserter(snapshots),
                         [&](const auto& snapshot) { return snapshot.threadID == threadID; });
    co_return snapshots;
  });
}

boost::asio::awaitable<ConversationTurnCostSnapshotStoring::CommitResult>
MacOSConversationTurnCostSnapshotStore::commitSnapshot(ConversationTurnCostSnapshot snapshot) {
  return onStrand([this, snapshot = std::move(snapshot)]() -> boost::asio::awaitable<CommitResult> {
    using Failure = ConversationTurnCostSnapshotStoreFailure;
    if (auto valid = ConversationTurnCostSnapshotPolicy::validateSnapshot(snapshot); !valid) {
      co_return std::unexpected(Failure{Failure::Validation{valid.error()}});
    }
    auto stored = co_await payload();
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    const auto existing = std::ranges::find_if(stored->snapshots, [&](const auto& candidate) {
      return candidate.threadID == snapshot.threadID && candidate.turnID == snapshot.turnID;
    });
    if (existing != stored->snapshots.end()) {
      if (existing->presentation == snapshot.presentation) co_return CommitResult{};
      co_return std::unexpected(Failure{Failure::ConflictingSnapshot{}});
    }
    TurnCostSnapshotPayload next{stored->schemaVersion, stored->snapshots};
    next.snapshots.push_back(snapshot);
    std::ranges::sort(next.snapshots, {}, [](const ConversationTurnCostSnapshot& entry) {
      return std::tie(entry.threadID.rawValue(), entry.turnID.rawValue());
    });
    if (auto valid = ConversationTurnCostSnapshotPolicy::validateSnapshots(next.snapshots); !valid) {
      co_return std::unexpected(Failure{Failure::Validation{valid.error()}});
    }
    auto write = [file = fileURL_, next, writer = writer_] { return writeTurnCostSnapshotFile(file, next, writer); };
    auto written = co_await blocking_.run(std::move(write));
    if (!written) {
      // The file may or may not hold the new list now: read it again next time.
      cachedPayload_.reset();
      co_return std::unexpected(std::move(written.error()));
    }
    cachedPayload_ = std::move(next);
    co_return CommitResult{};
  });
}

}  // namespace wayfern
