#include "app/shared_values/conversation_turn_cost_snapshot_policy.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using TurnCostSnapshotValidationFailure = ConversationTurnCostSnapshotValidationFailure;
using SnapshotFailureCase = TurnCostSnapshotValidationFailure::Case;
using TurnCostSnapshotPolicy = ConversationTurnCostSnapshotPolicy;

constexpr std::int64_t kMaxAmount = 9'007'199'254'740'991;
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

using testing::thread;
using testing::turn;

// No image calls, so no list to allocate when copied many times.
ConversationTurnCostSnapshot validSnapshot(ThreadID threadID = thread("thread"), AgentTurnID turnID = turn("turn")) {
  return ConversationTurnCostSnapshot{
      std::move(threadID), std::move(turnID),
      ConversationTurnCostPresentationSnapshot{
          .routeID = "route",
          .model = "model",
          .modelDisplayName = "Model",
          .pricingRevision = "r1",
          .llmCallCount = 2,
          .imageCallCount = 0,
          .imageModels = {},
          .inputTokens = 100,
          .cachedInputTokens = 60,
          .cacheWriteInputTokens = 40,
          .outputTokens = 20,
          .reasoningOutputTokens = 20,
          .llmCostCNYMicrounits = 1500,
          .imageCostCNYMicrounits = 0,
          .totalCostCNYMicrounits = 1500,
          .cnyMicrounitsPerUSD = 7'200'000,
      }};
}

std::optional<SnapshotFailureCase> failureOf(const TurnCostSnapshotPolicy::Validation& validation) {
  if (validation) return std::nullopt;
  return validation.error().kind;
}

using Presentation = ConversationTurnCostPresentationSnapshot;

struct SnapshotCase {
  const char* name;
  std::function<void(ConversationTurnCostSnapshot&)> change;
  std::optional<SnapshotFailureCase> expected;
};

void runCases(std::initializer_list<SnapshotCase> cases) {
  for (const auto& [name, change, expected] : cases) {
    SCOPED_TRACE(name);
    auto snapshot = validSnapshot();
    change(snapshot);
    EXPECT_EQ(failureOf(TurnCostSnapshotPolicy::validateSnapshot(snapshot)), expected);
  }
}

TEST(ConversationTurnCostSnapshotPolicy, IdentifiersFollowTheTextRule) {
  runCases({
      {"valid as built", [](auto&) {}, std::nullopt},
      {"512-byte display name", [](auto& s) { s.presentation.modelDisplayName = std::string(512, 'm'); }, std::nullopt},
      {"513-byte display name", [](auto& s) { s.presentation.modelDisplayName = std::string(513, 'm'); },
       SnapshotFailureCase::invalidIdentifier},
      {"display name with a tab", [](auto& s) { s.presentation.modelDisplayName = "Model\tA"; },
       SnapshotFailureCase::invalidIdentifier},
      {"empty route", [](auto& s) { s.presentation.routeID.clear(); }, SnapshotFailureCase::invalidIdentifier},
      {"model with a zero-width space", [](auto& s) { s.presentation.model = "model\u200B"; },
       SnapshotFailureCase::invalidIdentifier},
      {"empty pricing revision", [](auto& s) { s.presentation.pricingRevision.clear(); },
       SnapshotFailureCase::invalidIdentifier},
      {"pricing revision that is not UTF-8", [](auto& s) { s.presentation.pricingRevision = "r\xFF"; },
       SnapshotFailureCase::invalidIdentifier},
      // Thread identifiers have no rule of their own beyond being non-empty; the store's rule is stricter.
      {"513-byte thread", [](auto& s) { s.threadID = thread(std::string(513, 't')); },
       SnapshotFailureCase::invalidIdentifier},
      {"thread with a line feed", [](auto& s) { s.threadID = thread("th\nread"); },
       SnapshotFailureCase::invalidIdentifier},
      {"accented thread", [](auto& s) { s.threadID = thread("th\u00E9"); }, std::nullopt},
  });
}

TEST(ConversationTurnCostSnapshotPolicy, CallCountsStayWithinRange) {
  runCases({
      {"4096 language-model calls", [](auto& s) { s.presentation.llmCallCount = 4096; }, std::nullopt},
      {"4097 language-model calls", [](auto& s) { s.presentation.llmCallCount = 4097; },
       SnapshotFailureCase::invalidCount},
      {"negative language-model calls", [](auto& s) { s.presentation.llmCallCount = -1; },
       SnapshotFailureCase::invalidCount},
      {"4097 image calls", [](auto& s) { s.presentation.imageCallCount = 4097; }, SnapshotFailureCase::invalidCount},
      {"negative image calls", [](auto& s) { s.presentation.imageCallCount = -1; }, SnapshotFailureCase::invalidCount},
  });
}

TEST(ConversationTurnCostSnapshotPolicy, TokenCountsAddUp) {
  runCases({
      {"41 cache-write tokens", [](auto& s) { s.presentation.cacheWriteInputTokens = 41; },
       SnapshotFailureCase::invalidUsage},
      {"reasoning above output", [](auto& s) { s.presentation.reasoningOutputTokens = 21; },
       SnapshotFailureCase::invalidUsage},
      {"negative output", [](auto& s) { s.presentation.outputTokens = -1; }, SnapshotFailureCase::invalidUsage},
      {"input at the limit",
       [](auto& s) {
         s.presentation.inputTokens = kMaxAmount;
         s.presentation.cachedInputTokens = kMaxAmount;
         s.presentation.cacheWriteInputTokens = 0;
       },
       std::nullopt},
      {"input above the limit", [](auto& s) { s.presentation.inputTokens = kMaxAmount + 1; },
       SnapshotFailureCase::invalidUsage},
      // Both parts at the limit: their sum exceeds the input without overflowing.
      {"cached and cache-write at the limit",
       [](auto& s) {
         s.presentation.inputTokens = kMaxAmount;
         s.presentation.cachedInputTokens = kMaxAmount;
         s.presentation.cacheWriteInputTokens = kMaxAmount;
       },
       SnapshotFailureCase::invalidUsage},
      {"largest 64-bit counts",
       [](auto& s) {
         s.presentation.inputTokens = kInt64Max;
         s.presentation.cachedInputTokens = kInt64Max;
         s.presentation.cacheWriteInputTokens = kInt64Max;
       },
       SnapshotFailureCase::invalidUsage},
  });
}

TEST(ConversationTurnCostSnapshotPolicy, CostsAddUpExactly) {
  runCases({
      {"total 1501 for 1500 + 0", [](auto& s) { s.presentation.totalCostCNYMicrounits = 1501; },
       SnapshotFailureCase::invalidCost},
      {"negative image cost",
       [](auto& s) {
         s.presentation.imageCostCNYMicrounits = -1;
         s.presentation.totalCostCNYMicrounits = 1499;
       },
       SnapshotFailureCase::invalidCost},
      {"exchange rate 0", [](auto& s) { s.presentation.cnyMicrounitsPerUSD = 0; }, std::nullopt},
      {"exchange rate above the limit", [](auto& s) { s.presentation.cnyMicrounitsPerUSD = kMaxAmount + 1; },
       SnapshotFailureCase::invalidCost},
      {"costs at the limit",
       [](auto& s) {
         s.presentation.llmCostCNYMicrounits = kMaxAmount;
         s.presentation.totalCostCNYMicrounits = kMaxAmount;
       },
       std::nullopt},
      {"largest 64-bit costs",
       [](auto& s) {
         s.presentation.llmCostCNYMicrounits = kInt64Max;
         s.presentation.imageCostCNYMicrounits = kInt64Max;
         s.presentation.totalCostCNYMicrounits = -2;
       },
       SnapshotFailureCase::invalidCost},
  });
}

TEST(ConversationTurnCostSnapshotPolicy, ImageModelsMatchTheImageCalls) {
  runCases({
      {"model listed without image calls", [](auto& s) { s.presentation.imageModels = {"image"}; },
       SnapshotFailureCase::invalidImageModels},
      {"image calls without models", [](auto& s) { s.presentation.imageCallCount = 2; },
       SnapshotFailureCase::invalidImageModels},
      {"two calls of one model",
       [](auto& s) {
         s.presentation.imageCallCount = 2;
         s.presentation.imageModels = {"image"};
       },
       std::nullopt},
      {"16 models",
       [](auto& s) {
         s.presentation.imageCallCount = 16;
         s.presentation.imageModels = std::vector<std::string>(16, "image");
       },
       std::nullopt},
      {"17 models",
       [](auto& s) {
         s.presentation.imageCallCount = 17;
         s.presentation.imageModels = std::vector<std::string>(17, "image");
       },
       SnapshotFailureCase::invalidImageModels},
      {"empty model name",
       [](auto& s) {
         s.presentation.imageCallCount = 1;
         s.presentation.imageModels = {""};
       },
       SnapshotFailureCase::invalidImageModels},
      {"513-byte model name",
       [](auto& s) {
         s.presentation.imageCallCount = 1;
         s.presentation.imageModels = {std::string(513, 'i')};
       },
       SnapshotFailureCase::invalidImageModels},
  });
}

TEST(ConversationTurnCostSnapshotPolicy, ReportsTheFirstBrokenRule) {
  runCases({
      {"identifier before count",
       [](auto& s) {
         s.presentation.routeID.clear();
         s.presentation.llmCallCount = -1;
       },
       SnapshotFailureCase::invalidIdentifier},
      {"count before usage",
       [](auto& s) {
         s.presentation.llmCallCount = -1;
         s.presentation.outputTokens = -1;
       },
       SnapshotFailureCase::invalidCount},
      {"usage before cost",
       [](auto& s) {
         s.presentation.outputTokens = -1;
         s.presentation.totalCostCNYMicrounits = 0;
       },
       SnapshotFailureCase::invalidUsage},
      {"cost before image models",
       [](auto& s) {
         s.presentation.totalCostCNYMicrounits = 0;
         s.presentation.imageCallCount = 1;
       },
       SnapshotFailureCase::invalidCost},
  });
}

// `count` valid snapshots of distinct turns, `perThread` to a thread.
std::vector<ConversationTurnCostSnapshot> spreadOverThreads(std::size_t count, std::size_t perThread) {
  std::vector<ConversationTurnCostSnapshot> snapshots;
  snapshots.reserve(count + 1);  // room for one more without moving them all
  auto current = validSnapshot();
  for (std::size_t index = 0; index < count; ++index) {
    if (index % perThread == 0) current.threadID = thread("t" + std::to_string(index / perThread));
    current.turnID = turn(std::to_string(index));
    snapshots.push_back(current);
  }
  return snapshots;
}

TEST(ConversationTurnCostSnapshotPolicy, CollectionHoldsAtMost100000Snapshots) {
  auto snapshots = spreadOverThreads(100'000, 4'000);
  EXPECT_TRUE(TurnCostSnapshotPolicy::validateSnapshots(snapshots));

  // One more, and invalid ones at that: the count alone decides, the entries are not examined.
  auto invalid = validSnapshot(thread("t-extra"), turn("extra"));
  invalid.presentation.llmCallCount = -1;
  snapshots.push_back(invalid);
  snapshots.front().presentation.routeID.clear();
  EXPECT_EQ(
      TurnCostSnapshotPolicy::validateSnapshots(snapshots),
      std::unexpected(TurnCostSnapshotValidationFailure{SnapshotFailureCase::snapshotLimitExceeded, 100'000, 100'001}));
}

TEST(ConversationTurnCostSnapshotPolicy, OneThreadHoldsAtMost4096Snapshots) {
  auto snapshots = spreadOverThreads(4'096, 4'096);
  EXPECT_TRUE(TurnCostSnapshotPolicy::validateSnapshots(snapshots));
  snapshots.push_back(validSnapshot(thread("t0"), turn("one-too-many")));
  EXPECT_EQ(TurnCostSnapshotPolicy::validateSnapshots(snapshots),
            std::unexpected(
                TurnCostSnapshotValidationFailure{SnapshotFailureCase::threadSnapshotLimitExceeded, 4'096, 4'097}));
}

TEST(ConversationTurnCostSnapshotPolicy, CollectionChecksEntriesInOrder) {
  auto invalidCount = validSnapshot(thread("a"), turn("2"));
  invalidCount.presentation.llmCallCount = 5000;
  const struct {
    const char* name;
    std::vector<ConversationTurnCostSnapshot> snapshots;
    std::optional<SnapshotFailureCase> expected;
  } cases[] = {
      {"empty collection", {}, std::nullopt},
      {"same turn in two threads",
       {validSnapshot(thread("a"), turn("1")), validSnapshot(thread("b"), turn("1"))},
       std::nullopt},
      {"same thread and turn twice",
       {validSnapshot(thread("a"), turn("1")), validSnapshot(thread("a"), turn("1"))},
       SnapshotFailureCase::duplicateTurn},
      // Turn identifiers compare as exact texts.
      {"turns differing in case",
       {validSnapshot(thread("a"), turn("T")), validSnapshot(thread("a"), turn("t"))},
       std::nullopt},
      {"invalid entry before a later duplicate",
       {validSnapshot(thread("a"), turn("1")), invalidCount, validSnapshot(thread("a"), turn("1"))},
       SnapshotFailureCase::invalidCount},
      {"duplicate before a later invalid entry",
       {validSnapshot(thread("a"), turn("1")), validSnapshot(thread("a"), turn("1")), invalidCount},
       SnapshotFailureCase::duplicateTurn},
  };
  for (const auto& [name, snapshots, expected] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(failureOf(TurnCostSnapshotPolicy::validateSnapshots(snapshots)), expected);
  }
}

TEST(ConversationTurnCostSnapshotPolicy, DuplicateIsFoundBeforeTheThreadLimit) {
  auto snapshots = spreadOverThreads(4'096, 4'096);
  snapshots.push_back(snapshots.back());
  EXPECT_EQ(failureOf(TurnCostSnapshotPolicy::validateSnapshots(snapshots)), SnapshotFailureCase::duplicateTurn);
}

TEST(ConversationTurnCostSnapshotPolicy, SnapshotKeyIdentifiesThreadAndTurn) {
  using Key = TurnCostSnapshotPolicy::SnapshotKey;
  const std::unordered_set<Key> keys{
      Key::of(validSnapshot(thread("a"), turn("1"))),
      Key::of(validSnapshot(thread("a"), turn("2"))),
      Key::of(validSnapshot(thread("b"), turn("1"))),
      Key::of(validSnapshot(thread("a"), turn("1"))),
  };
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_TRUE(keys.contains(Key{thread("b"), turn("1")}));
}

}  // namespace
}  // namespace wayfern
