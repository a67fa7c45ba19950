#pragma once
// The limits and consistency rules every stored turn cost snapshot, and the whole stored collection,
// obey. The store runs them before it accepts anything.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>

#include "app/shared_values/conversation_turn_cost_snapshot.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

struct ConversationTurnCostSnapshotValidationFailure {
  enum class Case {
    snapshotLimitExceeded,        // the collection is too large
    threadSnapshotLimitExceeded,  // one thread has too many snapshots
    duplicateTurn,                // two snapshots share thread and turn
    invalidIdentifier,            // an identifier or name breaks the text rule
    invalidCount,                 // a call count is out of range
    invalidUsage,                 // a token count is out of range, or the counts do not add up
    invalidCost,                  // an amount is out of range, or the costs do not add up
    invalidImageModels,           // the image model list breaks its rules
  };
  Case kind;
  std::int64_t limit = 0;   // the two limit cases only
  std::int64_t actual = 0;  // the two limit cases only
  friend bool operator==(const ConversationTurnCostSnapshotValidationFailure&,
                         const ConversationTurnCostSnapshotValidationFailure&) = default;
};

struct ConversationTurnCostSnapshotPolicy {
  using Validation = std::expected<void, ConversationTurnCostSnapshotValidationFailure>;

  static constexpr std::int64_t kSnapshotLimit = 100'000;
  static constexpr std::int64_t kThreadSnapshotLimit = 4'096;
  // Identifiers and names: not empty, at most this many UTF-8 bytes, no control or format character.
  static constexpr std::size_t kTextByteLimit = 512;
  static constexpr std::int64_t kCallCountLimit = 4'096;
  // 2^53 - 1: the largest integer the page's numbers hold exactly.
  static constexpr std::int64_t kAmountLimit = 9'007'199'254'740'991;
  static constexpr std::size_t kImageModelLimit = 16;

  // Identifies a stored snapshot.
  struct SnapshotKey {
    ThreadID threadID;
    AgentTurnID turnID;
    static SnapshotKey of(const ConversationTurnCostSnapshot& snapshot) { return {snapshot.threadID, snapshot.turnID}; }
    friend bool operator==(const SnapshotKey&, const SnapshotKey&) = default;
  };

  // Identifiers, then call counts, then token usage, then costs, then image models; the first broken
  // rule is reported.
  static Validation validateSnapshot(const ConversationTurnCostSnapshot& snapshot);

  // A collection over kSnapshotLimit fails without looking at its entries; otherwise each entry in
  // order must be valid, name a (thread, turn) not seen before, and keep its thread within
  // kThreadSnapshotLimit.
  static Validation validateSnapshots(std::span<const ConversationTurnCostSnapshot> snapshots);
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::ConversationTurnCostSnapshotPolicy::SnapshotKey> {
  std::size_t operator()(const wayfern::ConversationTurnCostSnapshotPolicy::SnapshotKey& key) const noexcept {
    const std::size_t thread = std::hash<wayfern::ThreadID>{}(key.threadID);
    return thread ^ (std::hash<wayfern::AgentTurnID>{}(key.turnID) + 0x9e3779b97f4a7c15 + (thread << 6) + (thread >> 2));
  }
};
