#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using OutcomeCase = AgentSubmissionAttemptOutcome::Case;

using testing::thread;

AgentSubmissionProvenanceKey key(std::string_view threadText, std::string_view clientID) {
  return {thread(threadText), *AgentSubmissionClientUserMessageID::make(clientID)};
}

AgentSubmissionSourceSnapshot companion(std::uint32_t windowID, std::int32_t processID = 7) {
  const auto activation = foundation::Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
  return AgentSubmissionSourceSnapshot::companion(
      {CompanionActivationID{*activation}, WindowIdentity{windowID, processID}, "Editor", "org.example.editor"});
}

AgentSubmissionAttempt attempt(AgentSubmissionProvenanceKey k, std::string bridge, AgentSubmissionSourceSnapshot source,
                               AgentSubmissionAttemptKind kind = AgentSubmissionAttemptKind::directTurn) {
  return {std::move(k), std::move(bridge), kind, std::move(source)};
}

TEST(AgentSubmissionProvenanceStore, CountsMatchesAndConflictsAgainstTheFirstSource) {
  AgentSubmissionProvenanceStore store;
  const auto message = key("thread-1", "client-1");
  const auto first = companion(11);
  const auto other = AgentSubmissionSourceSnapshot::none();
  const std::vector<std::pair<AgentSubmissionAttempt, OutcomeCase>> steps{
      {attempt(message, "b1", first, AgentSubmissionAttemptKind::firstMessageTurn), OutcomeCase::recorded},
      {attempt(message, "b2", first), OutcomeCase::matched},
      {attempt(message, "b3", first), OutcomeCase::matched},
      {attempt(message, "b4", other, AgentSubmissionAttemptKind::queueAdd), OutcomeCase::conflicted},
      {attempt(message, "b5", first), OutcomeCase::matchedAfterConflict},
  };
  for (const auto& [step, expected] : steps) {
    EXPECT_EQ(store.recordAttempt(step).kind, expected) << step.bridgeRequestID;
  }
  const auto record = store.record(message);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->firstBridgeRequestID, "b1");
  EXPECT_EQ(record->firstKind, AgentSubmissionAttemptKind::firstMessageTurn);
  EXPECT_EQ(record->source, first);
  EXPECT_EQ(record->matchingAttemptCount, 4u);
  EXPECT_EQ(record->conflictingAttemptCount, 1u);
  EXPECT_EQ(record->firstConflict,
            (AgentSubmissionSourceConflict{"b4", AgentSubmissionAttemptKind::queueAdd, other}));
}

TEST(AgentSubmissionProvenanceStore, KeepsOnlyTheFirstConflict) {
  AgentSubmissionProvenanceStore store;
  const auto message = key("t", "c");
  store.recordAttempt(attempt(message, "b1", companion(1)));
  EXPECT_EQ(store.recordAttempt(attempt(message, "b2", companion(2))).kind, OutcomeCase::conflicted);
  EXPECT_EQ(store.recordAttempt(attempt(message, "b3", companion(3))).kind, OutcomeCase::conflicted);
  EXPECT_EQ(store.record(message)->firstConflict->bridgeRequestID, "b2");
  EXPECT_EQ(store.record(message)->conflictingAttemptCount, 2u);
}

TEST(AgentSubmissionProvenanceStore, ComparesTheWholeSource) {
  const auto base = companion(1, 100);
  const auto* source = base.companionSource();
  auto withActivation = *source;
  withActivation.activationID = CompanionActivationID{foundation::Uuid::random()};
  auto withName = *source;
  withName.applicationDisplayName = "Other";
  auto withBundle = *source;
  withBundle.bundleIdentifier = "org.example.other";
  const std::vector<std::pair<std::string, AgentSubmissionSourceSnapshot>> differing{
      {"none", AgentSubmissionSourceSnapshot::none()},
      {"window number", companion(2, 100)},
      {"process id", companion(1, 101)},
      {"activation", AgentSubmissionSourceSnapshot::companion(withActivation)},
      {"display name", AgentSubmissionSourceSnapshot::companion(withName)},
      {"bundle identifier", AgentSubmissionSourceSnapshot::companion(withBundle)},
  };
  for (const auto& [label, source2] : differing) {
    AgentSubmissionProvenanceStore store;
    store.recordAttempt(attempt(key("t", "c"), "b1", base));
    EXPECT_EQ(store.recordAttempt(attempt(key("t", "c"), "b2", source2)).kind, OutcomeCase::conflicted) << label;
  }
}

TEST(AgentSubmissionProvenanceStore, KeysMessagesByThreadAndClientID) {
  AgentSubmissionProvenanceStore store;
  EXPECT_EQ(store.recordAttempt(attempt(key("t1", "c"), "b1", companion(1))).kind, OutcomeCase::recorded);
  EXPECT_EQ(store.recordAttempt(attempt(key("t2", "c"), "b2", AgentSubmissionSourceSnapshot::none())).kind,
            OutcomeCase::recorded);
  EXPECT_EQ(store.recordAttempt(attempt(key("t1", "c2"), "b3", AgentSubmissionSourceSnapshot::none())).kind,
            OutcomeCase::recorded);
  EXPECT_EQ(store.insertionOrder(), (std::vector{key("t1", "c"), key("t2", "c"), key("t1", "c2")}));
}

TEST(AgentSubmissionProvenanceStore, RefusesNewMessagesOnceFullOfLiveThreadsButStillMatchesStoredOnes) {
  AgentSubmissionProvenanceStore store;
  ASSERT_EQ(store.maximumRecordCount(), 4096u);
  store.markThreadRouteLive(thread("t"), true);
  for (int index = 0; index < 4096; ++index) {
    ASSERT_EQ(store.recordAttempt(attempt(key("t", "c" + std::to_string(index)), "b", companion(1))).kind,
              OutcomeCase::recorded);
  }
  const auto refused = attempt(key("t", "new"), "late", companion(1));
  EXPECT_EQ(store.recordAttempt(refused), (AgentSubmissionAttemptOutcome{OutcomeCase::capacityExceeded, 4096}));
  EXPECT_FALSE(store.record(refused.key));
  EXPECT_EQ(store.recordIntent(refused).disposition,
            AgentSubmissionProvenanceIntentDisposition::unavailable(
                AgentSubmissionProvenanceIntentUnavailability::shadowCapacityExceeded));
  EXPECT_EQ(store.recordAttempt(attempt(key("t", "c0"), "again", companion(1))).kind, OutcomeCase::matched);
  EXPECT_EQ(store.insertionOrder().size(), 4096u);
}

// A full store makes room from the oldest records of threads nobody routes any more; live threads'
// records stay, whatever their age.
TEST(AgentSubmissionProvenanceStore, EvictsTheOldestRecordsOfUnroutedThreadsWhenFull) {
  AgentSubmissionProvenanceStore store(4);
  store.markThreadRouteLive(thread("live"), true);
  store.markThreadRouteLive(thread("gone"), true);
  for (const auto& stored : {key("live", "1"), key("gone", "1"), key("gone", "2"), key("live", "2")}) {
    ASSERT_EQ(store.recordAttempt(attempt(stored, "b", companion(1))).kind, OutcomeCase::recorded);
  }
  EXPECT_EQ(store.recordAttempt(attempt(key("new", "1"), "b", companion(1))).kind, OutcomeCase::capacityExceeded);

  store.markThreadRouteLive(thread("gone"), false);
  EXPECT_EQ(store.recordAttempt(attempt(key("new", "1"), "b", companion(1))).kind, OutcomeCase::recorded);
  EXPECT_EQ(store.insertionOrder(), (std::vector{key("live", "1"), key("gone", "2"), key("live", "2"), key("new", "1")}));
  // An unrouted record goes before older live ones; an evicted message starts afresh.
  EXPECT_EQ(store.recordAttempt(attempt(key("gone", "1"), "b", companion(2))).kind, OutcomeCase::recorded);
  EXPECT_EQ(store.insertionOrder(), (std::vector{key("live", "1"), key("live", "2"), key("new", "1"), key("gone", "1")}));

  // A generation switch tears every route down: nothing is live any more.
  store.forgetLiveThreadRoutes();
  EXPECT_EQ(store.recordAttempt(attempt(key("later", "1"), "b", companion(1))).kind, OutcomeCase::recorded);
  EXPECT_FALSE(store.record(key("live", "1")));
}

TEST(AgentSubmissionProvenanceStore, TurnsOutcomesIntoIntentDispositions) {
  using U = AgentSubmissionProvenanceIntentUnavailability;
  const auto eligible = AgentSubmissionProvenanceIntentDisposition::eligible();
  const auto conflict = AgentSubmissionProvenanceIntentDisposition::unavailable(U::sourceConflict);
  const std::vector<std::pair<OutcomeCase, AgentSubmissionProvenanceIntentDisposition>> table{
      {OutcomeCase::recorded, eligible},
      {OutcomeCase::matched, eligible},
      {OutcomeCase::conflicted, conflict},
      {OutcomeCase::matchedAfterConflict, conflict},
      {OutcomeCase::capacityExceeded,
       AgentSubmissionProvenanceIntentDisposition::unavailable(U::shadowCapacityExceeded)},
  };
  for (const auto& [outcome, disposition] : table) {
    EXPECT_EQ(provenanceIntentDisposition({outcome, 4096}), disposition) << static_cast<int>(outcome);
  }
}

TEST(AgentSubmissionProvenanceStore, IntentCarriesTheAttemptAndItsDisposition) {
  AgentSubmissionProvenanceStore store;
  const auto first = attempt(key("t", "c"), "b1", companion(1), AgentSubmissionAttemptKind::boundFirstTurn);
  EXPECT_EQ(store.recordIntent(first),
            (AgentSubmissionProvenanceIntent{"b1", AgentSubmissionAttemptKind::boundFirstTurn, companion(1),
                                             AgentSubmissionProvenanceIntentDisposition::eligible()}));
  const auto moved = attempt(key("t", "c"), "b2", companion(2), AgentSubmissionAttemptKind::queueAdd);
  const auto intent = store.recordIntent(moved);
  EXPECT_EQ(intent.bridgeRequestID, "b2");
  EXPECT_EQ(intent.source, companion(2));
  EXPECT_EQ(intent.disposition, AgentSubmissionProvenanceIntentDisposition::unavailable(
                                    AgentSubmissionProvenanceIntentUnavailability::sourceConflict));
}

TEST(AgentSubmissionProvenanceStore, ClientUserMessageIDsAreOneTo128Bytes) {
  EXPECT_FALSE(AgentSubmissionClientUserMessageID::make(""));
  EXPECT_FALSE(AgentSubmissionClientUserMessageID::make(std::string(129, 'x')));
  // 64 two-byte characters are 128 bytes; one more ASCII byte is over the limit.
  std::string twoByte;
  for (int index = 0; index < 64; ++index) twoByte += "\xC3\xA9";
  EXPECT_TRUE(AgentSubmissionClientUserMessageID::make(twoByte));
  EXPECT_FALSE(AgentSubmissionClientUserMessageID::make(twoByte + "x"));
  EXPECT_EQ(AgentSubmissionClientUserMessageID::make(std::string(128, 'x'))->rawValue(), std::string(128, 'x'));
}

TEST(AgentSubmissionProvenanceStore, NamesItsVocabularyByCase) {
  EXPECT_EQ(rawValue(AgentSubmissionAttemptKind::firstMessageTurn), "firstMessageTurn");
  EXPECT_EQ(rawValue(AgentSubmissionAttemptKind::boundFirstTurn), "boundFirstTurn");
  EXPECT_EQ(rawValue(AgentSubmissionAttemptKind::directTurn), "directTurn");
  EXPECT_EQ(rawValue(AgentSubmissionAttemptKind::queueAdd), "queueAdd");
  EXPECT_EQ(rawValue(AgentSubmissionProvenanceIntentUnavailability::sourceConflict), "sourceConflict");
  EXPECT_EQ(rawValue(AgentSubmissionProvenanceIntentUnavailability::shadowCapacityExceeded), "shadowCapacityExceeded");
}

// Several threads submit at once, some the same messages from different sources; every attempt is
// counted exactly once and the bound holds.
TEST(AgentSubmissionProvenanceStore, StaysConsistentUnderConcurrentAttempts) {
  constexpr int kThreads = 8;
  constexpr int kMessagesPerThread = 600;  // more distinct messages in total than the store holds
  constexpr int kSharedMessages = 50;
  AgentSubmissionProvenanceStore store;
  // Every thread stays routed, so the bound refuses rather than evicts.
  store.markThreadRouteLive(thread("shared"), true);
  for (int worker = 0; worker < kThreads; ++worker) store.markThreadRouteLive(thread("own-" + std::to_string(worker)), true);
  std::atomic<int> recorded{0};
  std::atomic<int> refused{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int worker = 0; worker < kThreads; ++worker) {
    workers.emplace_back([&, worker] {
      while (!go.load()) std::this_thread::yield();
      for (int index = 0; index < kSharedMessages; ++index) {
        const auto outcome = store.recordAttempt(
            attempt(key("shared", "c" + std::to_string(index)), "w" + std::to_string(worker), companion(worker % 2)));
        if (outcome.kind == OutcomeCase::recorded) ++recorded;
      }
      for (int index = 0; index < kMessagesPerThread; ++index) {
        const auto own = key("own-" + std::to_string(worker), "c" + std::to_string(index));
        const auto outcome = store.recordAttempt(attempt(own, "b", companion(1)));
        if (outcome.kind == OutcomeCase::recorded) ++recorded;
        if (outcome.kind == OutcomeCase::capacityExceeded) ++refused;
      }
    });
  }
  go = true;
  for (auto& worker : workers) worker.join();

  EXPECT_EQ(recorded.load(), 4096);
  EXPECT_EQ(refused.load(), kSharedMessages + kThreads * kMessagesPerThread - 4096);
  EXPECT_EQ(store.insertionOrder().size(), 4096u);
  for (int index = 0; index < kSharedMessages; ++index) {
    const auto record = store.record(key("shared", "c" + std::to_string(index)));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->matchingAttemptCount + record->conflictingAttemptCount, static_cast<std::uint64_t>(kThreads));
    EXPECT_EQ(record->conflictingAttemptCount, static_cast<std::uint64_t>(kThreads / 2));
  }
}

}  // namespace
}  // namespace wayfern
