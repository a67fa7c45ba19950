// The history read an approval binds, on scripted history answers: the entry rules, the ends of the
// history, the current entry against the document shown, the destinations a move may go to, and a move
// whose command answered something other than an empty object.
#include "browser_provider/page_operations/history_moves/history_transition_read.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_operations/history_moves/history_move.hpp"
#include "browser_provider/page_operations/navigation/testing/scripted_page_events.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"

namespace browser_provider {
namespace {

using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

const BrowserPageMainFrame kHistoryShownDocument{"main", "loader-1", "https://a.test/two"};

JsonObject historyEntry(std::int64_t id, std::string url) { return {{"id", id}, {"url", std::move(url)}}; }

foundation::Json history(foundation::Json currentIndex, JsonArray entries) {
  return JsonObject{{"currentIndex", std::move(currentIndex)}, {"entries", std::move(entries)}};
}

std::expected<BrowserPageHistoryTransition, Failure> readFrom(const foundation::Json& answer, bool forward) {
  testing::ScriptedPageEvents connection;
  connection.answer("Page.getFrameTree", testing::frameTreeOf("main", "loader-1", kHistoryShownDocument.url));
  connection.answer("Page.getNavigationHistory", answer);
  foundation::VirtualClock clock;
  return prepareHistoryTransition(connection, clock, {"instance", "connection", 7}, forward);
}

TEST(HistoryTransitionScript, ReadsTheMoveFromTheEntryShown) {
  const JsonArray entries{historyEntry(1, "https://a.test/one"), historyEntry(2, "https://a.test/two"),
                          historyEntry(3, "HTTPS://a.test/three")};
  auto back = readFrom(history(1, entries), false);
  ASSERT_TRUE(back) << back.error().code();
  EXPECT_EQ(*back, (BrowserPageHistoryTransition{kHistoryShownDocument, 1, 3, {1, 2, "https://a.test/two"},
                                                 {0, 1, "https://a.test/one"}}));
  auto forward = readFrom(history(1, entries), true);
  ASSERT_TRUE(forward) << forward.error().code();
  EXPECT_EQ(forward->destinationEntry, (BrowserPageHistoryEntry{2, 3, "HTTPS://a.test/three"}));
}

TEST(HistoryTransitionScript, RefusesWhatTheHistoryDoesNotAllow) {
  const auto two = historyEntry(2, "https://a.test/two");
  struct Row {
    std::string name;
    foundation::Json answer;
    bool forward;
    std::string code;
  };
  const std::vector<Row> rows = {
      {"no current index", JsonObject{{"entries", JsonArray{two}}}, true,
       "browserProgram.pageHistoryObservationInvalid"},
      {"an index past the entries", history(1, {two}), true, "browserProgram.pageHistoryObservationInvalid"},
      {"a fractional index", history(0.0, {two}), true, "browserProgram.pageHistoryObservationInvalid"},
      {"back from the first entry", history(0, {two, historyEntry(3, "https://a.test/3")}), false,
       "browserProgram.pageHistoryUnavailable"},
      {"forward from the last entry", history(0, {two}), true, "browserProgram.pageHistoryUnavailable"},
      {"an entry id of -1", history(0, {two, historyEntry(-1, "https://a.test/3")}), true,
       "browserProgram.pageHistoryObservationInvalid"},
      {"an empty URL", history(0, {two, historyEntry(3, "")}), true, "browserProgram.pageHistoryObservationInvalid"},
      {"a URL with a line break", history(0, {two, historyEntry(3, "https://a.test/\n3")}), true,
       "browserProgram.pageHistoryObservationInvalid"},
      {"a current entry of another document", history(0, {historyEntry(2, "https://a.test/else"), two}), true,
       "browserProgram.pageHistoryObservationInvalid"},
      {"a file destination", history(0, {two, historyEntry(3, "file:///etc/hosts")}), true,
       "browserProgram.pageHistoryDestinationUnsupported"},
      {"a browser page", history(0, {two, historyEntry(3, "chrome://settings")}), true,
       "browserProgram.pageHistoryDestinationUnsupported"},
      {"a user name", history(0, {two, historyEntry(3, "http://user@a.test/")}), true,
       "browserProgram.pageHistoryDestinationUnsupported"},
  };
  for (const auto& row : rows) {
    auto read = readFrom(row.answer, row.forward);
    EXPECT_EQ(read ? "" : read.error().code(), row.code) << row.name;
  }
}

TEST(HistoryTransitionScript, AHistoryCommandAnsweringMembersIsAnInvalidObservation) {
  const JsonArray entries{historyEntry(1, "https://a.test/one"), historyEntry(2, "https://a.test/two")};
  testing::ScriptedPageEvents connection;
  connection.answer("Page.getFrameTree", testing::frameTreeOf("main", "loader-1", kHistoryShownDocument.url));
  connection.answer("Page.getNavigationHistory", history(1, entries));
  connection.answer("Page.navigateToHistoryEntry", JsonObject{{"unexpected", true}});
  foundation::VirtualClock clock;
  const BrowserPageTarget target{"instance", "connection", 7};
  auto read = prepareHistoryTransition(connection, clock, target, false);
  ASSERT_TRUE(read);
  const foundation::Json arguments = JsonObject{{"target", target.jsonValue()}};
  auto approval = BrowserProgramActionApprovalRequest::makeHistoryMove(target, false, *read, arguments, "subcall-1");
  ASSERT_TRUE(approval);
  auto invocation = page_state_testing::newInvocationContext();
  auto moved = moveInHistory(connection, clock, target, false, *approval, *invocation);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), Failure::pageNavigationObservationInvalid("Page.navigateToHistoryEntry-response-invalid"));
  EXPECT_EQ(connection.unsubscribed, std::vector<std::string>{"subscription-1"});
  auto unbound = moveInHistory(connection, clock, target, true, BrowserProgramActionApprovalRequest{}, *invocation);
  ASSERT_FALSE(unbound);
  EXPECT_EQ(unbound.error(), Failure::workerProtocolViolation("browser.page.forward approval history binding missing"));
}

}  // namespace
}  // namespace browser_provider
