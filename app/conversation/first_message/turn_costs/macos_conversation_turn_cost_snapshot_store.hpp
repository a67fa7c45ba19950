#pragma once
// The turn-cost snapshots of all threads, read from their file once and served from memory; each new
// snapshot rewrites the whole file atomically. The one writer of its file.
#include <filesystem>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/conversation/first_message/turn_costs/conversation_turn_cost_snapshot_access.hpp"
#include "app/conversation/first_message/turn_costs/turn_cost_snapshot_file.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class MacOSConversationTurnCostSnapshotStore final : public foundation::Actor,
                                                     public ConversationTurnCostSnapshotStoring {
 public:
  // `blocking` runs the file reads and writes and outlives the store. `writer` is the whole-file write
  // (writeFileAtomically outside tests).
  MacOSConversationTurnCostSnapshotStore(const boost::asio::any_io_executor& executor, std::filesystem::path fileURL,
                                         foundation::BlockingExecutor& blocking,
                                         foundation::AtomicFileWriter writer = defaultWriter());

  boost::asio::awaitable<SnapshotsResult> snapshotsForThread(ThreadID threadID) override;
  boost::asio::awaitable<CommitResult> commitSnapshot(ConversationTurnCostSnapshot snapshot) override;

  const std::filesystem::path& fileURL() const { return fileURL_; }

 private:
  static foundation::AtomicFileWriter defaultWriter();
  boost::asio::awaitable<std::expected<TurnCostSnapshotPayload, ConversationTurnCostSnapshotStoreFailure>> payload();

  const std::filesystem::path fileURL_;
  foundation::BlockingExecutor& blocking_;
  const foundation::AtomicFileWriter writer_;
  // As last read or written; none before the first operation and after a failed write.
  std::optional<TurnCostSnapshotPayload> cachedPayload_;
};

}  // namespace wayfern
