// The home view model against the real bus whose child is the stand-in runtime keeping threads: the
// recent list, paging and search of the history, stale answers dropped, list changes followed.
#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"

#include <fmt/ranges.h>

#include "app/conversation/history_catalog/services/conversation_history_list_change.hpp"
#include "app/conversation/history_list/home_history_search.hpp"
#include "app/conversation/history_list/home_thread_display_title.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using State = HomeThreadCollectionState::Case;

class HomeViewModelTest : public testing::HomeViewModelFixture {
 protected:
  std::size_t listRequestCount() const {
    const auto methods = standInRequestMethods();
    return static_cast<std::size_t>(std::ranges::count(methods, std::string("thread/list")));
  }
};

TEST_F(HomeViewModelTest, RecentListHoldsTheSixNewestAndTheHistoryPagesByFiftyToTheEnd) {
  startWith(testing::numberedThreads(120));
  EXPECT_EQ(model_->recentState().kind, State::idle);
  runOnMain(model_->recoverRecentThreads(AgentRuntimeLaunchState::starting()));
  EXPECT_EQ(model_->recentState().kind, State::idle) << "only a ready runtime recovers the list";
  runOnMain(model_->recoverRecentThreads(AgentRuntimeLaunchState::ready(*identity_)));
  EXPECT_EQ(model_->recentState().kind, State::ready);
  EXPECT_EQ(ids(model_->recentThreads()),
            (std::vector<std::string>{"t-001", "t-002", "t-003", "t-004", "t-005", "t-006"}));

  runOnMain(model_->loadHistoryPage("", false, false, false));
  EXPECT_EQ(model_->historyState().kind, State::ready);
  ASSERT_EQ(model_->historyThreads().size(), 50u);
  EXPECT_TRUE(model_->historyHasMore());
  const auto requestsBefore = listRequestCount();

  // Two next-page loads in a row: the second finds the first running and asks for nothing. (Whether the
  // first is still loading once the second has ended depends on how soon the runtime answers.)
  auto first = begin(model_->loadMoreHistory("", false));
  auto second = begin(model_->loadMoreHistory(" \n", false));
  finish(second);
  finish(first);
  EXPECT_FALSE(model_->isLoadingMoreHistory());
  EXPECT_EQ(model_->historyThreads().size(), 100u);
  EXPECT_EQ(listRequestCount(), requestsBefore + 1);

  runOnMain(model_->loadMoreHistory("", false));
  EXPECT_EQ(model_->historyThreads().size(), 120u);
  EXPECT_FALSE(model_->historyHasMore());
  EXPECT_EQ(model_->historyThreads().back().id.rawValue(), "t-120");
  runOnMain(model_->loadMoreHistory("", false));
  EXPECT_EQ(listRequestCount(), requestsBefore + 2) << "no page remains";
}

TEST_F(HomeViewModelTest, SearchTermsAreTrimmedAndOnlyTheActiveQueryPages) {
  startWith(testing::numberedThreads(80));
  runOnMain(model_->loadHistoryPage("  Thread 7 \n", false, false, false));
  EXPECT_EQ(model_->activeHistorySearchTerm(), "Thread 7");
  EXPECT_EQ(ids(model_->historyThreads()).front(), "t-007");
  EXPECT_EQ(model_->historyThreads().size(), 11u);  // 7 and 70 to 79
  const auto requests = listRequestCount();
  struct Case {
    std::string term;
    bool archived;
  };
  for (const auto& [term, archived] : {Case{"", false}, Case{"Thread 7", true}, Case{"Thread 70", false}}) {
    runOnMain(model_->loadMoreHistory(term, archived));
    EXPECT_EQ(listRequestCount(), requests) << "not the active query: '" << term << "' archived " << archived;
  }
  // A blank term with a line break is no term: the unfiltered history.
  runOnMain(model_->loadHistoryPage(" \n", false, false, false));
  EXPECT_EQ(model_->activeHistorySearchTerm(), std::nullopt);
  EXPECT_EQ(model_->historyThreads().size(), 50u);
}

TEST_F(HomeViewModelTest, AnEarlierQueryAnsweredLastIsDropped) {
  // The first history request is held until the second has been answered.
  startWith(testing::numberedThreads(30),
            {R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "hold", "label": "first"}]})",
             R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "release", "label": "first"}]})"});
  auto earlier = begin(model_->loadHistoryPage("Thread 1", false, false, false));
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount("thread/list") >= 1; }));
  auto later = begin(model_->loadHistoryPage("Thread 2", false, false, false));
  finish(later);
  finish(earlier);
  EXPECT_EQ(model_->activeHistorySearchTerm(), "Thread 2");
  EXPECT_EQ(ids(model_->historyThreads()).front(), "t-002");
  EXPECT_EQ(model_->historyThreads().size(), 11u);  // 2 and 20 to 29
  EXPECT_EQ(model_->historyState().kind, State::ready);
}

TEST_F(HomeViewModelTest, ClosingWhileAPageLoadsDropsItsResult) {
  startWith(testing::numberedThreads(60),
            {R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "notify", "method": "stand-in/first-page"}]})",
             R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "hold", "label": "next"}]})"});
  runOnMain(model_->loadHistoryPage("", false, false, false));
  ASSERT_EQ(model_->historyState().kind, State::ready);
  ASSERT_TRUE(model_->historyHasMore());
  auto more = begin(model_->loadMoreHistory("", false));
  ASSERT_TRUE(runUntil([&] { return model_->isLoadingMoreHistory(); }));
  ASSERT_TRUE(standInReceived("\"cursor\":\"50\""));
  model_->closeHistory();
  EXPECT_FALSE(model_->isLoadingMoreHistory());
  EXPECT_EQ(model_->historyState().kind, State::idle);
  // The held page is answered only when the bus stops; nothing of it may change the model.
  await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
  finish(more);
  EXPECT_FALSE(model_->isLoadingMoreHistory());
  EXPECT_EQ(model_->historyState().kind, State::idle);
  EXPECT_TRUE(model_->historyThreads().empty());
  EXPECT_FALSE(model_->historyHasMore());
}

TEST_F(HomeViewModelTest, ThreadListChangesReachTheListsWhileObserved) {
  startWith(testing::numberedThreads(8));
  model_->startHistoryChangeObservation();
  model_->startHistoryChangeObservation();  // a second start keeps the one observation
  runOnMain(model_->loadRecentThreads(false, false));
  runOnMain(model_->loadHistoryPage("", false, false, false));
  ASSERT_EQ(ids(model_->recentThreads()).front(), "t-001");

  // Archived by someone else: both lists lose the row and are loaded again.
  const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::threadArchive,
                                         *foundation::readJson(R"({"threadId": "t-001"})"), channel->id(),
                                         ThreadID::initValidatingAppServerValue("t-001").value(), deadlineIn(30s),
                                         std::nullopt)));
  ASSERT_TRUE(runUntil([&] { return ids(model_->recentThreads()).front() == "t-002"; }));
  ASSERT_TRUE(runUntil([&] { return model_->historyThreads().size() == 7u; }));
  // The row goes at once; the recent list's reload brings it back to six.
  EXPECT_TRUE(runUntil([&] { return ids(model_->recentThreads()).size() == 6u; })) << ids(model_->recentThreads()).size();

  // A thread started elsewhere is listed at once in the unfiltered lists.
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::threadStart, *foundation::readJson(R"({"cwd": "/home/user"})"),
                                         channel->id(), std::nullopt, deadlineIn(30s), std::nullopt)));
  ASSERT_TRUE(runUntil([&] { return model_->historyThreads().size() == 8u; }));
  EXPECT_TRUE(runUntil([&] { return model_->recentThreads().size() == 6u; })) << model_->recentThreads().size();

  // Stopped: a later change no longer reaches the model.
  model_->stopHistoryChangeObservation();
  EXPECT_FALSE(model_->isObservingHistoryChanges());
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::threadArchive,
                                         *foundation::readJson(R"({"threadId": "t-002"})"), channel->id(),
                                         ThreadID::initValidatingAppServerValue("t-002").value(), deadlineIn(30s),
                                         std::nullopt)));
  runFor(500ms);
  EXPECT_TRUE(std::ranges::count(ids(model_->historyThreads()), std::string("t-002")) == 1);
}

// What the conversation window's sidebar and header and the home window's recent card show: a conversation
// started now is listed untitled, and its first message titles it in both lists as soon as its turn runs.
TEST_F(HomeViewModelTest, ANewConversationTakesItsFirstMessageAsItsTitleWhileItsTurnRuns) {
  startWith(testing::numberedThreads(3));
  model_->startHistoryChangeObservation();
  runOnMain(model_->loadRecentThreads(false, false));
  runOnMain(model_->loadHistoryPage("", false, false, false));
  const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
  // The thread's title in the recent list and in the history.
  const auto titles = [&](const std::string& thread) {
    const auto titleIn = [&](const std::vector<ConversationHistorySummary>& rows) {
      const auto row = std::ranges::find(rows, thread, [](const auto& summary) { return summary.id.rawValue(); });
      return row == rows.end() ? std::string("(not listed)") : displayTitle(*row);
    };
    return std::vector<std::string>{titleIn(model_->recentThreads()), titleIn(model_->historyThreads())};
  };
  for (const std::string message : {"Plan the garden beds", "Sort the seed packets"}) {
    const auto started = await(bus_->startThread(*foundation::readJson(R"({"cwd": "/home/user"})"), channel->id(), deadlineIn(30s)));
    ASSERT_TRUE(started) << started.error().diagnosticCode();
    const std::string thread = started->threadID.rawValue();
    const std::vector<std::string> untitled(2, "Untitled conversation");
    EXPECT_TRUE(runUntil([&] { return titles(thread) == untitled; })) << fmt::format("{}", fmt::join(titles(thread), " | "));

    const auto turn = await(bus_->startTurn(
        started->threadID,
        *foundation::readJson(R"({"clientUserMessageId": "m-)" + thread + R"(", "input": [{"type": "text", "text": ")" + message + R"("}]})"),
        AgentRuntimeSourceWindowArgument::notGiven(), std::nullopt, channel->id(), deadlineIn(30s)));
    ASSERT_TRUE(turn) << turn.error().diagnosticCode();
    const std::vector<std::string> titled(2, message);
    EXPECT_TRUE(runUntil([&] { return titles(thread) == titled; })) << fmt::format("{}", fmt::join(titles(thread), " | "));
  }
}

TEST_F(HomeViewModelTest, TheObservationDoesNotKeepTheModelAlive) {
  startWith(testing::numberedThreads(2));
  model_->startHistoryChangeObservation();
  runFor(500ms);
  const std::weak_ptr<HomeViewModel> weak = model_;
  model_.reset();
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace wayfern

namespace wayfern {
namespace {

TEST_F(HomeViewModelTest, OnlyAPauseOfAQuarterSecondAfterTheLastEditSearches) {
  startWith(testing::numberedThreads(30));
  HomeHistorySearch search(model_, clock_, main_.get_executor(), false);
  const auto requests = listRequestCount();
  search.termChanged("Thread");
  runFor(20ms);
  clock_.advance(200ms);
  search.termChanged("Thread 2");  // within the delay: the first term is never searched
  runFor(20ms);
  clock_.advance(200ms);
  runFor(50ms);
  EXPECT_EQ(listRequestCount(), requests) << "the delay restarted with the second edit";
  clock_.advance(50ms);
  ASSERT_TRUE(runUntil([&] { return model_->historyState().kind == State::ready; }));
  EXPECT_EQ(model_->activeHistorySearchTerm(), "Thread 2");
  EXPECT_EQ(listRequestCount(), requests + 1);
}

}  // namespace
}  // namespace wayfern
