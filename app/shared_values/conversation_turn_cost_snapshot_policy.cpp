#include "app/shared_values/conversation_turn_cost_snapshot_policy.hpp"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <cstdint>
#include <string_view>
#include <utility>

#include "foundation/text/utf8.hpp"
#include "foundation/text/validated_text.hpp"

namespace wayfern {

namespace {

using SnapshotFailure = ConversationTurnCostSnapshotValidationFailure;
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

// Remembers the (thread, turn) keys and the per-thread counts of the entries seen so far. The keys view
// the entries' own texts and the tables are sized once, so checking a full collection, which the store does
// on every commit, allocates nothing per entry.
class SeenEntries {
 public:
  explicit SeenEntries(std::size_t entries) {
    turns_.reserve(entries);
    threadCounts_.reserve(entries);
  }

  // Records the entry; false when an earlier entry has the same thread and turn.
  bool addTurn(const ConversationTurnCostSnapshot& snapshot) {
    return turns_.emplace(snapshot.threadID.rawValue(), snapshot.turnID.rawValue()).second;
  }

  // Counts the entry for its thread; gives that thread's count so far.
  std::int64_t countForThread(const ConversationTurnCostSnapshot& snapshot) {
    return ++threadCounts_[snapshot.threadID.rawValue()];
  }

 private:
  boost::unordered_flat_set<std::pair<std::string_view, std::string_view>> turns_;
  boost::unordered_flat_map<std::string_view, std::int64_t> threadCounts_;
};

}  // namespace

Policy::Validation ConversationTurnCostSnapshotPolicy::validateSnapshot(const ConversationTurnCostSnapshot& snapshot) {
  const auto& presentation = snapshot.presentation;
  if (!hasValidIdentifiers(snapshot)) return std::unexpected(SnapshotFailure{SnapshotFailure::Case::invalidIdentifier});
  if (!isCallCount(presentation.llmCallCount) || !isCallCount(presentation.imageCallCount)) {
    return std::unexpected(SnapshotFailure{SnapshotFailure::Case::invalidCount});
  }
  if (!hasValidUsage(presentation)) return std::unexpected(SnapshotFailure{SnapshotFailure::Case::invalidUsage});
  if (!hasValidCosts(presentation)) return std::unexpected(SnapshotFailure{SnapshotFailure::Case::invalidCost});
  if (!hasValidImageModels(presentation))
    return std::unexpected(SnapshotFailure{SnapshotFailure::Case::invalidImageModels});
  return {};
}

Policy::Validation ConversationTurnCostSnapshotPolicy::validateSnapshots(
    std::span<const ConversationTurnCostSnapshot> snapshots) {
  const auto count = static_cast<std::int64_t>(snapshots.size());
  if (count > kSnapshotLimit) {
    return std::unexpected(SnapshotFailure{SnapshotFailure::Case::snapshotLimitExceeded, kSnapshotLimit, count});
  }
  SeenEntries seen(snapshots.size());
  for (const auto& snapshot : snapshots) {
    if (auto valid = validateSnapshot(snapshot); !valid) return valid;
    if (!seen.addTurn(snapshot)) return std::unexpected(SnapshotFailure{SnapshotFailure::Case::duplicateTurn});
    const std::int64_t threadCount = seen.countForThread(snapshot);
    if (threadCount > kThreadSnapshotLimit) {
      return std::unexpected(
          SnapshotFailure{SnapshotFailure::Case::threadSnapshotLimitExceeded, kThreadSnapshotLimit, threadCount});
    }
  }
  return {};
}

}  // namespace wayfern
