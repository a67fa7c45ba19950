#include "app/agent_runtime/model/conversation_turn_cost_snapshot_policy.hpp"

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/text/utf8.hpp"
#include "foundation/text/validated_text.hpp"

namespace wayfern {

namespace {

using Failure = ConversationTurnCostSnapshotValidationFailure;
using Policy = ConversationTurnCostSnapshotPolicy;

// Also requires well-formed UTF-8: a stored text that is not would make the whole file unreadable.
bool obeysTextRule(std::string_view text) {
  return foundation::text::obeysTextRule(text, Policy::kTextByteLimit) && foundation::text::isValidUTF8(text);
}

bool isCallCount(std::int64_t value) { return value >= 0 && value <= Policy::kCallCountLimit; }
bool isAmount(std::int64_t value) { return value >= 0 && value <= Policy::kAmountLimit; }

bool hasValidIdentifiers(const ConversationTurnCostSnapshot& snapshot) {
  const auto& presentation = snapshot.presentation;
  return obeysTextRule(snapshot.threadID.rawValue()) && obeysTextRule(snapshot.turnID.rawValue()) &&
         obeysTextRule(presentation.routeID) && obeysTextRule(presentation.model) &&
         obeysTextRule(presentation.modelDisplayName) && obeysTextRule(presentation.pricingRevision);
}

bool hasValidUsage(const ConversationTurnCostPresentationSnapshot& p) {
  if (!isAmount(p.inputTokens) || !isAmount(p.cachedInputTokens) || !isAmount(p.cacheWriteInputTokens) ||
      !isAmount(p.outputTokens) || !isAmount(p.reasoningOutputTokens)) {
    return false;
  }
  // Each term is below 2^53, so the sum cannot overflow.
  return p.inputTokens >= p.cachedInputTokens + p.cacheWriteInputTokens && p.outputTokens >= p.reasoningOutputTokens;
}

bool hasValidCosts(const ConversationTurnCostPresentationSnapshot& p) {
  if (!isAmount(p.llmCostCNYMicrounits) || !isAmount(p.imageCostCNYMicrounits) || !isAmount(p.totalCostCNYMicrounits) ||
      !isAmount(p.cnyMicrounitsPerUSD)) {
    return false;
  }
  return p.llmCostCNYMicrounits + p.imageCostCNYMicrounits == p.totalCostCNYMicrounits;
}

bool hasValidImageModels(const ConversationTurnCostPresentationSnapshot& p) {
  if (p.imageModels.size() > Policy::kImageModelLimit) return false;
  for (const auto& model : p.imageModels) {
    if (!obeysTextRule(model)) return false;
  }
  return (p.imageCallCount == 0) == p.imageModels.empty();
}

// Remembers the threads and (thread, turn) keys of the entries seen so far. Open addressing over
// entry indices: nothing is allocated per entry, so checking a full collection, which the store
// does on every commit, stays quick.
class SeenEntries {
 public:
  explicit SeenEntries(std::span<const ConversationTurnCostSnapshot> snapshots)
      : snapshots_(snapshots),
        turnSlots_(tableSize(snapshots.size()), kEmpty),
        threadSlots_(tableSize(snapshots.size()), kEmpty),
        threadCounts_(threadSlots_.size(), 0) {}

  // Records entry `index`; false when an earlier entry has the same thread and turn.
  bool addTurn(std::size_t index) {
    const std::size_t hash = hashOf(thread(index)) * 31 + hashOf(turn(index));
    const std::size_t slot = probe(turnSlots_, hash, [&](std::size_t other) {
      return thread(other) == thread(index) && turn(other) == turn(index);
    });
    if (turnSlots_[slot] != kEmpty) return false;
    turnSlots_[slot] = static_cast<std::uint32_t>(index);
    return true;
  }

  // Counts entry `index` for its thread; gives that thread's count so far.
  std::int64_t countForThread(std::size_t index) {
    const std::size_t slot =
        probe(threadSlots_, hashOf(thread(index)), [&](std::size_t other) { return thread(other) == thread(index); });
    if (threadSlots_[slot] == kEmpty) threadSlots_[slot] = static_cast<std::uint32_t>(index);
    return ++threadCounts_[slot];
  }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;  // collections hold at most kSnapshotLimit entries

  // At most half full, so every probe meets an empty slot.
  static std::size_t tableSize(std::size_t entries) { return std::bit_ceil(2 * entries + 2); }

  // The slot holding an entry that `matches`, or the empty slot where the key belongs.
  template <class Matches>
  static std::size_t probe(const std::vector<std::uint32_t>& slots, std::size_t hash, Matches matches) {
    const std::size_t mask = slots.size() - 1;
    std::size_t slot = hash & mask;
    while (slots[slot] != kEmpty && !matches(slots[slot])) slot = (slot + 1) & mask;
    return slot;
  }

  static std::size_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }
  std::string_view thread(std::size_t index) const { return snapshots_[index].threadID.rawValue(); }
  std::string_view turn(std::size_t index) const { return snapshots_[index].turnID.rawValue(); }

  std::span<const ConversationTurnCostSnapshot> snapshots_;
  std::vector<std::uint32_t> turnSlots_;
  std::vector<std::uint32_t> threadSlots_;
  std::vector<std::int64_t> threadCounts_;
};

}  // namespace

Policy::Validation ConversationTurnCostSnapshotPolicy::validateSnapshot(const ConversationTurnCostSnapshot& snapshot) {
  const auto& presentation = snapshot.presentation;
  if (!hasValidIdentifiers(snapshot)) return std::unexpected(Failure{Failure::Case::invalidIdentifier});
  if (!isCallCount(presentation.llmCallCount) || !isCallCount(presentation.imageCallCount)) {
    return std::unexpected(Failure{Failure::Case::invalidCount});
  }
  if (!hasValidUsage(presentation)) return std::unexpected(Failure{Failure::Case::invalidUsage});
  if (!hasValidCosts(presentation)) return std::unexpected(Failure{Failure::Case::invalidCost});
  if (!hasValidImageModels(presentation)) return std::unexpected(Failure{Failure::Case::invalidImageModels});
  return {};
}

Policy::Validation ConversationTurnCostSnapshotPolicy::validateSnapshots(
    std::span<const ConversationTurnCostSnapshot> snapshots) {
  const auto count = static_cast<std::int64_t>(snapshots.size());
  if (count > kSnapshotLimit) {
    return std::unexpected(Failure{Failure::Case::snapshotLimitExceeded, kSnapshotLimit, count});
  }
  SeenEntries seen(snapshots);
  for (std::size_t index = 0; index < snapshots.size(); ++index) {
    if (auto valid = validateSnapshot(snapshots[index]); !valid) return valid;
    if (!seen.addTurn(index)) return std::unexpected(Failure{Failure::Case::duplicateTurn});
    const std::int64_t threadCount = seen.countForThread(index);
    if (threadCount > kThreadSnapshotLimit) {
      return std::unexpected(Failure{Failure::Case::threadSnapshotLimitExceeded, kThreadSnapshotLimit, threadCount});
    }
  }
  return {};
}

}  // namespace wayfern
