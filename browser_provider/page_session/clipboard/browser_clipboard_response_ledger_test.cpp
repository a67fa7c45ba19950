#include "browser_provider/page_session/clipboard/browser_clipboard_response_ledger.hpp"

#include <gtest/gtest.h>


namespace browser_provider {
namespace {

using namespace std::chrono_literals;
using Ledger = BrowserClipboardResponseLedger;
using LedgerFailure = BrowserClipboardLedgerFailure;

const Ledger::TimePoint kLedgerNow = Ledger::TimePoint{} + 1000s;
const Ledger::Scope kLedgerScope{"session-a", "__binding", 7, 3};

TEST(ClipboardResponseLedgerRules, ARecordIsCheckedInOrderAndARefusalChangesNothing) {
  struct Case {
    std::string requestID;
    Ledger::Scope scope;
    Ledger::TimePoint deadline;
    std::expected<void, LedgerFailure> expected;
  } const cases[] = {
      {"", {"", "__binding", 7, 3}, kLedgerNow, std::unexpected(LedgerFailure::invalidScope())},
      {"5", {"s", "", 7, 3}, kLedgerNow + 1s, std::unexpected(LedgerFailure::invalidScope())},
      {"5", {"s", "b", 0, 3}, kLedgerNow + 1s, std::unexpected(LedgerFailure::invalidScope())},
      {"", kLedgerScope, kLedgerNow, std::unexpected(LedgerFailure::invalidRequestID())},
      {"5", kLedgerScope, kLedgerNow, std::unexpected(LedgerFailure::deadlineExpired())},
      {"5", kLedgerScope, kLedgerNow - 1ms, std::unexpected(LedgerFailure::deadlineExpired())},
      {"1", kLedgerScope, kLedgerNow + 1s, std::unexpected(LedgerFailure::duplicateRequestID())},
      {"2", {"s", "b", 1, -9}, kLedgerNow + 1ns, {}},
  };
  for (const auto& c : cases) {
    Ledger ledger;
    ASSERT_TRUE(ledger.record("1", kLedgerScope, kLedgerNow + 5s, kLedgerNow));
    EXPECT_EQ(ledger.record(c.requestID, c.scope, c.deadline, kLedgerNow), c.expected) << c.requestID;
    EXPECT_EQ(ledger.pendingCount(), c.expected ? 2U : 1U);
  }
}

TEST(ClipboardResponseLedgerRules, TheTwoHundredFiftySeventhAnswerIsRefused) {
  Ledger ledger;
  // Eight bindings fill the ledger, each to its own share.
  const auto scopeOf = [](int id) { return Ledger::Scope{"session-a", "__binding" + std::to_string(id % 8), 7, 3}; };
  for (int id = 1; id <= Ledger::kMaximumPending; ++id) {
    ASSERT_TRUE(ledger.record(std::to_string(id), scopeOf(id), kLedgerNow + 1s, kLedgerNow));
  }
  EXPECT_EQ(ledger.record("257", kLedgerScope, kLedgerNow + 1s, kLedgerNow), std::unexpected(LedgerFailure::pendingLimit(256)));
  // The duplicate is found before the limit.
  EXPECT_EQ(ledger.record("1", scopeOf(1), kLedgerNow + 1s, kLedgerNow), std::unexpected(LedgerFailure::duplicateRequestID()));
  ASSERT_TRUE(ledger.acknowledge("9", scopeOf(9)));
  EXPECT_TRUE(ledger.record("257", kLedgerScope, kLedgerNow + 1s, kLedgerNow));
  ledger.reset();
  EXPECT_EQ(ledger.pendingCount(), 0U);
  EXPECT_EQ(ledger.earliestDeadline(), std::nullopt);
}

TEST(ClipboardResponseLedgerRules, OnePageCannotTakeTheLedgerFromTheOthers) {
  Ledger ledger;
  for (int id = 1; id <= Ledger::kMaximumPendingPerBinding; ++id) {
    const Ledger::Scope context{kLedgerScope.bridgeSession, kLedgerScope.bindingName, kLedgerScope.tabID, id};
    ASSERT_TRUE(ledger.record("flood-" + std::to_string(id), context, kLedgerNow + 1s, kLedgerNow));
  }
  EXPECT_EQ(ledger.record("flood-more", kLedgerScope, kLedgerNow + 1s, kLedgerNow),
            std::unexpected(LedgerFailure::pendingLimit(Ledger::kMaximumPendingPerBinding)));
  const Ledger::Scope otherTab{kLedgerScope.bridgeSession, kLedgerScope.bindingName, 8, 3};
  const Ledger::Scope otherClient{"session-b", kLedgerScope.bindingName, kLedgerScope.tabID, 3};
  EXPECT_TRUE(ledger.record("other-tab", otherTab, kLedgerNow + 1s, kLedgerNow));
  EXPECT_TRUE(ledger.record("other-client", otherClient, kLedgerNow + 1s, kLedgerNow));
  // Giving the flooding binding up frees its share and keeps everyone else's.
  EXPECT_EQ(ledger.discardBinding(kLedgerScope.bridgeSession, kLedgerScope.bindingName, kLedgerScope.tabID).size(),
            static_cast<std::size_t>(Ledger::kMaximumPendingPerBinding));
  EXPECT_EQ(ledger.pendingCount(), 2U);
  EXPECT_TRUE(ledger.acknowledge("other-tab", otherTab));
  EXPECT_TRUE(ledger.record("again", kLedgerScope, kLedgerNow + 1s, kLedgerNow));
}

TEST(ClipboardResponseLedgerRules, AnAcknowledgementRemovesOnlyItsOwnScopesEntry) {
  Ledger ledger;
  ASSERT_TRUE(ledger.record("4", kLedgerScope, kLedgerNow + 1s, kLedgerNow));
  for (const Ledger::Scope& other : {Ledger::Scope{"session-b", "__binding", 7, 3}, Ledger::Scope{"session-a", "x", 7, 3},
                                     Ledger::Scope{"session-a", "__binding", 8, 3},
                                     Ledger::Scope{"session-a", "__binding", 7, 4}}) {
    EXPECT_EQ(ledger.acknowledge("4", other), std::unexpected(LedgerFailure::acknowledgementScopeMismatch()));
    EXPECT_NE(std::hash<Ledger::Scope>{}(other), std::hash<Ledger::Scope>{}(kLedgerScope));
  }
  EXPECT_EQ(ledger.acknowledge("4", kLedgerScope), (Ledger::Entry{"4", kLedgerScope, kLedgerNow + 1s}));
  EXPECT_EQ(ledger.acknowledge("4", kLedgerScope), std::unexpected(LedgerFailure::unknownAcknowledgement()));
  EXPECT_EQ(ledger.acknowledge("5", kLedgerScope), std::unexpected(LedgerFailure::unknownAcknowledgement()));
}

TEST(ClipboardResponseLedgerRules, DeadlinesAndScopesAreAskedWithoutChangingTheLedger) {
  Ledger ledger;
  const Ledger::Scope otherContext{"session-a", "__binding", 7, 99};
  const Ledger::Scope otherTab{"session-a", "__binding", 8, 3};
  ASSERT_TRUE(ledger.record("1", kLedgerScope, kLedgerNow + 3s, kLedgerNow));
  ASSERT_TRUE(ledger.record("2", otherContext, kLedgerNow + 1s, kLedgerNow));
  ASSERT_TRUE(ledger.record("3", otherTab, kLedgerNow + 2s, kLedgerNow));
  EXPECT_EQ(ledger.earliestDeadline(), kLedgerNow + 1s);
  EXPECT_EQ(ledger.expiredEntries(kLedgerNow + 999ms), std::vector<Ledger::Entry>{});
  EXPECT_EQ(ledger.expiredEntries(kLedgerNow + 2s),
            (std::vector<Ledger::Entry>{{"2", otherContext, kLedgerNow + 1s}, {"3", otherTab, kLedgerNow + 2s}}));
  EXPECT_EQ(ledger.entriesMatching("session-a", "__binding", 7),
            (std::vector<Ledger::Entry>{{"1", kLedgerScope, kLedgerNow + 3s}, {"2", otherContext, kLedgerNow + 1s}}));
  EXPECT_EQ(ledger.entriesMatching("session-b", "__binding", 7), std::vector<Ledger::Entry>{});
  EXPECT_EQ(ledger.pendingCount(), 3U);
}

}  // namespace
}  // namespace browser_provider
