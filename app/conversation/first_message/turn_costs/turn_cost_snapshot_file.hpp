#pragma once
// The one file that keeps the turn-cost snapshots of all threads: {"schemaVersion": 1, "snapshots":
// [...]}, compact with sorted keys, in a private directory (0700) as a private file (0600). Both must
// belong to this user and be no symbolic link: a file another user planted, or a link pointing
// elsewhere, is refused like one that grants permissions to others. Blocking calls: run them on the
// blocking executor.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "app/shared_values/conversation_turn_cost_snapshot.hpp"
#include "app/shared_values/conversation_turn_cost_snapshot_store_failure.hpp"
#include "foundation/files/atomic_file.hpp"

namespace wayfern {

struct TurnCostSnapshotPayload {
  static constexpr std::int64_t kSchemaVersion = 1;
  static constexpr std::int64_t kByteLimit = 67'108'864;

  std::int64_t schemaVersion = kSchemaVersion;
  std::vector<ConversationTurnCostSnapshot> snapshots;

  friend bool operator==(const TurnCostSnapshotPayload&, const TurnCostSnapshotPayload&) = default;
};

// The payload of the file; a missing file is the empty payload. Creates the directory when missing.
std::expected<TurnCostSnapshotPayload, ConversationTurnCostSnapshotStoreFailure> loadTurnCostSnapshotFile(
    const std::filesystem::path& file);

// Replaces the file atomically with the payload. `writer` is writeFileAtomically outside tests.
std::expected<void, ConversationTurnCostSnapshotStoreFailure> writeTurnCostSnapshotFile(
    const std::filesystem::path& file, const TurnCostSnapshotPayload& payload,
    const foundation::AtomicFileWriter& writer);

}  // namespace wayfern
