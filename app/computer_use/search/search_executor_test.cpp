// Searches of a simulated window on the virtual clock: matches in the first read, paging a list until a
// match, its end, no movement or the budget, the scope choice, and the failures of a target that stops
// answering or a search that is cancelled.
#include "app/computer_use/search/search_executor.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "app/computer_use/search/testing/simulated_search_window.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using SearchStop = ComputerSearchStopReason;
using SearchStatus = ComputerSearchStatus;

class SearchExecutorTest : public testing::SimulatedSearchWindow {};

struct SearchScrollCase {
  std::string name;
  std::size_t rows;
  bool scrollBar;
  bool moves;
  std::string query;
  std::int64_t maximumScrolls;
  SearchStatus status;
  std::optional<ComputerSearchDecision> decision;
  SearchStop stopReason;
  std::int64_t scrollsPerformed;
};

TEST_F(SearchExecutorTest, PagesTheListUntilAMatchItsEndNoMovementOrTheBudget) {
  const std::vector<SearchScrollCase> cases = {
      {"a match on page 3", 100, true, true, "Row 25", 20, SearchStatus::matched, std::nullopt, SearchStop::matchFound, 2},
      {"a match on page 3, no scroll bar", 100, false, true, "Row 25", 20, SearchStatus::matched, std::nullopt, SearchStop::matchFound, 2},
      {"the budget reached", 1000, true, true, "Row 999", 3, SearchStatus::notFound, std::nullopt, SearchStop::maximumScrollsReached, 3},
      {"the end reached", 25, true, true, "Row 99", 20, SearchStatus::notFound, std::nullopt, SearchStop::boundaryReached, 2},
      {"a list that stops moving", 100, true, false, "Row 99", 20, SearchStatus::decisionRequired,
       ComputerSearchDecision::scrollOutcomeUnknown, SearchStop::movementUnverified, 1},
      {"a list that stops moving, no scroll bar", 100, false, false, "Row 99", 20, SearchStatus::decisionRequired,
       ComputerSearchDecision::scrollOutcomeUnknown, SearchStop::movementUnverified, 1},
      {"the end without a scroll bar shows no movement", 25, false, true, "Row 99", 20, SearchStatus::decisionRequired,
       ComputerSearchDecision::scrollOutcomeUnknown, SearchStop::movementUnverified, 3},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto list = pagedList(testCase.rows, 10, testCase.scrollBar);
    list->moves = testCase.moves;
    setWindowChildren({list->list});
    const auto started = clock.now();
    const auto result = search(request({testCase.query}, testCase.maximumScrolls));
    ASSERT_TRUE(result) << ::testing::PrintToString(result.error());
    EXPECT_EQ(result->status, testCase.status);
    EXPECT_EQ(result->decision, testCase.decision);
    ASSERT_TRUE(result->scroll);
    EXPECT_EQ(result->scroll->scopeElementID, "0/0");
    EXPECT_EQ(result->scroll->stopReason, testCase.stopReason);
    EXPECT_EQ(result->scroll->scrollsPerformed, testCase.scrollsPerformed);
    EXPECT_EQ(static_cast<std::int64_t>(list->pagesTaken), testCase.scrollsPerformed);
    EXPECT_GE(clock.now() - started, testCase.scrollsPerformed * 150ms) << "each page settles for 150 ms";
    if (testCase.scrollBar) {
      // Before the settle, the scroll bar's position is polled until it holds for two polls.
      EXPECT_GE(clock.now() - started,
                testCase.scrollsPerformed * (150ms + 3 * MacOSComputerAccessibilityPageScrolling::kSettleInterval))
          << "the position polls after each page wait on the search's clock";
    }
    if (testCase.status == SearchStatus::matched) {
      ASSERT_EQ(result->queries.size(), 1u);
      const auto& hit = result->queries[0].elements.at(0);
      EXPECT_EQ(hit.children.at(0).matchKind, ComputerSearchMatchKind::exact);
      EXPECT_TRUE(result->referenceDescriptors.contains(*hit.children.at(0).id));
    } else if (testCase.status == SearchStatus::notFound) {
      ASSERT_EQ(result->queries.size(), 1u);
      EXPECT_TRUE(result->queries[0].notFound);
      ASSERT_EQ(result->scrollRegions.size(), 1u);
      EXPECT_EQ(result->scrollRegions[0].id, "0/0");
    } else {
      EXPECT_FALSE(result->elements.empty());
      ASSERT_EQ(result->scrollRegions.size(), 1u);
    }
  }
}

TEST_F(SearchExecutorTest, ReadsOnceWithoutScrollingWhenItMatchesOrMayNotScroll) {
  const auto list = pagedList(100, 10, true);
  setWindowChildren({list->list});
  const auto visible = search(request({"Row 3"}, 5));
  ASSERT_TRUE(visible);
  EXPECT_EQ(visible->status, SearchStatus::matched);
  EXPECT_FALSE(visible->scroll);
  EXPECT_TRUE(visible->scrollRegions.empty());

  const auto unscrolled = search(request({"Row 50", "Row 60"}, 0));
  ASSERT_TRUE(unscrolled);
  EXPECT_EQ(unscrolled->status, SearchStatus::notFound);
  EXPECT_FALSE(unscrolled->scroll);
  ASSERT_EQ(unscrolled->queries.size(), 2u);
  EXPECT_TRUE(unscrolled->queries[1].notFound);
  EXPECT_EQ(list->pagesTaken, 0u);
}

TEST_F(SearchExecutorTest, AStartAtTheEndStopsBeforeAnyScroll) {
  const auto list = pagedList(30, 10, true);
  list->first = 20;
  showPage(*list);
  setWindowChildren({list->list});
  auto down = request({"Row 99"}, 5);
  const auto result = search(down);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, SearchStatus::notFound);
  EXPECT_EQ(result->scroll->stopReason, SearchStop::boundaryReached);
  EXPECT_EQ(result->scroll->scrollsPerformed, 0);

  // Upwards the same list pages back to its first row.
  auto up = request({"Row 15"}, 5);
  up.direction = ComputerSearchDirection::up;
  const auto back = search(up);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, SearchStatus::matched);
  ASSERT_TRUE(back->scroll);
  EXPECT_EQ(back->scroll->scrollsPerformed, 1);
}

TEST_F(SearchExecutorTest, SeveralListsAskForAScopeAndANamedScopeMustScroll) {
  const auto left = pagedList(100, 10, true, {120, 250, 200, 200});
  const auto right = pagedList(100, 10, true, {400, 250, 200, 200});
  const auto button = element("AXButton");
  accessibility.setAttribute(button, "AXTitle", Value::string("Done"));
  accessibility.setActions(button, {"AXPress"});
  place(button, {700, 700, 60, 20});
  setWindowChildren({left->list, right->list, button});
  const auto both = search(request({"Row 50"}, 5));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->status, SearchStatus::decisionRequired);
  EXPECT_EQ(both->decision, ComputerSearchDecision::scrollScopeRequired);
  EXPECT_EQ(both->scrollRegions.size(), 2u);
  EXPECT_FALSE(both->elements.empty());
  EXPECT_TRUE(both->referenceDescriptors.contains("0/1"));

  const auto scoped = search(request({"Row 50"}, 5, "0/1"));
  ASSERT_TRUE(scoped);
  EXPECT_EQ(scoped->status, SearchStatus::matched);
  EXPECT_EQ(scoped->scroll->scopeElementID, "0/1");
  EXPECT_EQ(scoped->scroll->scrollsPerformed, 4);
  EXPECT_EQ(left->pagesTaken, 0u);

  // A scope that cannot scroll fails before any match, even one that would match.
  const auto invalid = search(request({"Done"}, 5, "0/2"));
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().kind, ComputerInspectFailure::Case::scrollScopeInvalid);
  EXPECT_EQ(invalid.error().elementID, "0/2");
}

TEST_F(SearchExecutorTest, ATargetThatStopsAnsweringEndsTheSearchAtTheStepItStopped) {
  ComputerInspectFailure pageUnobserved(ComputerInspectFailure::Case::scrollPostActionObservationFailed, kWindow);
  pageUnobserved.elementID = "0/0";
  pageUnobserved.method = ComputerAccessibilityScrollMethod::pageAction;
  ComputerInspectFailure valueUnread(ComputerInspectFailure::Case::accessibilityReadFailed, kWindow);
  valueUnread.attribute = ComputerAccessibilityAttribute::value;
  valueUnread.code = AccessibilityFailureCode::Case::cannotComplete;
  pageUnobserved.cause = valueUnread;
  ComputerInspectFailure windowUnread(ComputerInspectFailure::Case::accessibilityReadFailed, kWindow);
  windowUnread.attribute = ComputerAccessibilityAttribute::windows;
  windowUnread.code = AccessibilityFailureCode::Case::cannotComplete;

  struct SearchStopCase {
    std::string name;
    bool duringThePage;  // else while the page settles
    ComputerInspectFailure failure;
  };
  const std::vector<SearchStopCase> cases = {
      {"stops answering while it takes the page", true, pageUnobserved},
      {"stops answering after the page", false, windowUnread},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    accessibility.setNeverAnswers(kTarget, false);
    const auto list = pagedList(100, 10, true);
    setWindowChildren({list->list});
    if (testCase.duringThePage) onPage = [&](PagedList&) { accessibility.setNeverAnswers(kTarget, true); };
    auto future = start(request({"Row 99"}, 20));
    if (!testCase.duringThePage) {
      for (int step = 0; step < 10000 && (list->pagesTaken == 0 || clock.pendingSleeperCount() == 0); ++step) driveStep();
      accessibility.setNeverAnswers(kTarget, true);
    }
    const auto result = finish(future);
    onPage = nullptr;
    EXPECT_EQ(list->pagesTaken, 1u);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), testCase.failure);
  }
}

TEST_F(SearchExecutorTest, CancellingDuringTheSettleEndsTheSearch) {
  const auto list = pagedList(100, 10, true);
  setWindowChildren({list->list});
  std::stop_source stop;
  auto future = start(request({"Row 99"}, 20), stop.get_token());
  for (int step = 0; step < 10000 && list->pagesTaken == 0; ++step) driveStep();
  ASSERT_EQ(list->pagesTaken, 1u);
  stop.request_stop();
  const auto result = finish(future);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ComputerInspectFailure::Case::cancelled);
  EXPECT_EQ(list->pagesTaken, 1u);
}

}  // namespace
}  // namespace wayfern
