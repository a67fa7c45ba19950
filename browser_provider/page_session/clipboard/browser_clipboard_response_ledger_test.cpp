#include "browser_provider/page_session/clipboard/browser_clipboard_response_ledger.hpp"

#include <gtest/gtest.h>


namespace browser_provider {
namespace {

using namespace std::chrono_literals;
using Ledger = BrowserClipboardResponseLedger;
using Failure = BrowserClipboardLedgerFailure;

const Ledger::TimePoint kNow = Ledger::TimePoint{} + 1000s;
const Ledger::Scope kScope{"session-a", "__binding", 7, 3};

TEST(ClipboardResponseLedgerRules, ARecordIsCheckedInOrderAndARefusalChangesNothing) {
  struct Case {
    std::string requestID;
    Ledger::Scope scope;
    Ledger::TimePoint deadline;
    std::expected<void, Failure> expected;
  } const cases[] = {
      {"", {"", "__binding", 7, 3}, kNow, std::unexpected(Failure::invalidScope())},
      {"5", {"s", "", 7, 3}, kNow + 1s, std::unexpected(Failure::invalidScope())},
      {"5", {"s", "b", 0, 3}, kNow + 1s, std::unexpected(Failure::invalidScope())},
      {"", kScope, kNow, std::unexpected(Failure::invalidRequestID())},
      {"5", kScope, kNow, std::unexpected(Failure::deadlineExpired())},
      {"5", kScope, kNow - 1ms, std::unexpected(Failure::deadlineExpired())},
      {"1", kScope, kNow + 1s, std::unexpected(Failure::duplicateRequestID())},
      {"2", {"s", "b", 1, -9}, kNow + 1ns, {}},
  };
  for (const auto& c : cases) {
    Ledger ledger;
    ASSERT_TRUE(ledger.record("1", kScope, kNow + 5s, kNow));
    EXPECT_EQ(ledger.record(c.requestID, c.scope, c.deadline, kNow), c.expected) << c.requestID;
    EXPECT_EQ(ledger.pendingCount(), c.expected ? 2U : 1U);
  }
}

TEST(ClipboardResponseLedgerRules, TheTwoHundredFiftySeventhAnswerIsRefused) {
  Ledger ledger;
  // Eight bindings fill the ledger, each to its own share.
  const auto scopeOf = [](int id) { return Ledger::Scope{"session-a", "__binding" + std::to_string(id % 8), 7, 3}; };
  for (int id = 1; id <= Ledger::kMaximumPending; ++id) {
    ASSERT_TRUE(ledger.record(std::to_string(id), scopeOf(id), kNow + 1s, kNow));
  }
  EXPECT_EQ(ledger.record("257", kScope, kNow + 1s, kNow), std::unexpected(Failure::pendingLimit(256)));
  // The duplicate is found before the limit.
  EXPECT_EQ(ledger.record("1", scopeOf(1), kNow + 1s, kNow), std::unexpected(Failure::duplicateRequestID()));
  ASSERT_TRUE(ledger.acknowledge("9", scopeOf(9)));
  EXPECT_TRUE(ledger.record("257", kScope, kNow + 1s, kNow));
  ledger.reset();
  EXPECT_EQ(ledger.pendingCount(), 0U);
  EXPECT_EQ(ledger.earliestDeadline(), std::nullopt);
}

TEST(ClipboardResponseLedgerRules, OnePageCannotTakeTheLedgerFromTheOthers) {
  Ledger ledger;
  for (int id = 1; id <= Ledger::kMaximumPendingPerBinding; ++id) {
    const Ledger::Scope context{kScope.bridgeSession, kScope.bindingName, kScope.tabID, id};
    ASSERT_TRUE(ledger.record("flood-" + std::to_string(id), context, kNow + 1s, kNow));
  }
  EXPECT_EQ(ledger.record("flood-more", kScope, kNow + 1s, kNow),
            std::unexpected(Failure::pendingLimit(Ledger::kMaximumPendingPerBinding)));
  const Ledger::Scope otherTab{kScope.bridgeSession, kScope.bindingName, 8, 3};
  const Ledger::Scope otherClient{"session-b", kScope.bindingName, kScope.tabID, 3};
  EXPECT_TRUE(ledger.record("other-tab", otherTab, kNow + 1s, kNow));
  EXPECT_TRUE(ledger.record("other-client", otherClient, kNow + 1s, kNow));
  // Giving the flooding binding up frees its share and keeps everyone else's.
  EXPECT_EQ(ledger.discardBinding(kScope.bridgeSession, kScope.bindingName, kScope.tabID).size(),
            static_cast<std::size_t>(Ledger::kMaximumPendingPerBinding));
  EXPECT_EQ(ledger.pendingCount(), 2U);
  EXPECT_TRUE(ledger.acknowledge("other-tab", otherTab));
  EXPECT_TRUE(ledger.record("again", kScope, kNow + 1s, kNow));
}

TEST(ClipboardResponseLedgerRules, AnAcknowledgementRemovesOnlyItsOwnScopesEntry) {
  Ledger ledger;
  ASSERT_TRUE(ledger.record("4", kScope, kNow + 1s, kNow));
  for (const Ledger::Scope& other : {Ledger::Scope{"session-b", "__binding", 7, 3}, Ledger::Scope{"session-a", "x", 7, 3},
                                     Ledger::Scope{"session-a", "__binding", 8, 3},
                                     Ledger::Scope{"session-a", "__binding", 7, 4}}) {
    EXPECT_EQ(ledger.acknowledge("4", other), std::unexpected(Failure::acknowledgementScopeMismatch()));
    EXPECT_NE(std::hash<Ledger::Scope>{}(other), std::hash<Ledger::Scope>{}(kScope));
  }
  EXPECT_EQ(ledger.acknowledge("4", kScope), (Ledger::Entry{"4", kScope, kNow + 1s}));
  EXPECT_EQ(ledger.acknowledge("4", kScope), std::unexpected(Failure::unknownAcknowledgement()));
  EXPECT_EQ(ledger.acknowledge("5", kScope), std::unexpected(Failure::unknownAcknowledgement()));
}

TEST(ClipboardResponseLedgerRules, DeadlinesAndScopesAreAskedWithoutChangingTheLedger) {
  Ledger ledger;
  const Ledger::Scope otherContext{"session-a", "__binding", 7, 99};
  const Ledger::Scope otherTab{"session-a", "__binding", 8, 3};
  ASSERT_TRUE(ledger.record("1", kScope, kNow + 3s, kNow));
  ASSERT_TRUE(ledger.record("2", otherContext, kNow + 1s, kNow));
  ASSERT_TRUE(ledger.record("3", otherTab, kNow + 2s, kNow));
  EXPECT_EQ(ledger.earliestDeadline(), kNow + 1s);
  EXPECT_EQ(ledger.expiredEntries(kNow + 999ms), std::vector<Ledger::Entry>{});
  EXPECT_EQ(ledger.expiredEntries(kNow + 2s),
            (std::vector<Ledger::Entry>{{"2", otherContext, kNow + 1s}, {"3", otherTab, kNow + 2s}}));
  EXPECT_EQ(ledger.entriesMatching("session-a", "__binding", 7),
            (std::vector<Ledger::Entry>{{"1", kScope, kNow + 3s}, {"2", otherContext, kNow + 1s}}));
  EXPECT_EQ(ledger.entriesMatching("session-b", "__binding", 7), std::vector<Ledger::Entry>{});
  EXPECT_EQ(ledger.pendingCount(), 3U);
}

}  // namespace
}  // namespace browser_provider
