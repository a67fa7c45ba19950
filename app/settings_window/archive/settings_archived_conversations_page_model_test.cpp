// The archived conversations page over its own history model, the real history catalog and the real bus
// whose child is the stand-in runtime: the search pause on the virtual clock, paging, load failures and
// retry, restore with its alert and analytics, and the home window's model refreshed after a restore.
#include "app/settings_window/archive/settings_archived_conversations_page_model.hpp"

#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"
#include "app/settings_window/archive/testing/archived_conversations_page_testing.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using ArchivedOverlay = SettingsArchivedConversationsOverlay;
using ArchivedFooter = SettingsArchivedConversationsFooter;
using ArchivedListState = HomeThreadCollectionState::Case;

using testing::archivedThreads;

class SettingsArchivedConversationsPageModelTest : public testing::ArchivedConversationsPageFixture {
 protected:
  void startPage(const std::vector<testing::SeededThread>& threads, const std::vector<std::string>& rules = {}) {
    startWith(threads, rules);
    page_ = makePageModel();
  }

  // Shows the page and lets its first load run to its end.
  void showLoaded() {
    page_->appear();
    endPause();
    ASSERT_TRUE(runUntil([&] { return page_->model().historyState().kind == ArchivedListState::ready; }));
  }

  // Lets the load task reach its pause, then ends the pause.
  void endPause() {
    ASSERT_TRUE(reachPause());
    clock_.advance(SettingsArchivedConversationsPageModel::kSearchPause);
  }
  // Runs the main thread until a load task waits out a whole pause from now (an earlier one, cancelled
  // by an edit, may not have left yet).
  bool reachPause() {
    return runUntil([&] { return waitsOutWholeSearchPause(); });
  }

  std::size_t listRequestsReceived() const {
    return static_cast<std::size_t>(std::ranges::count(standInRequestMethods(), std::string("thread/list")));
  }

  std::vector<std::string> rowTitles(WayfernLanguage language = WayfernLanguage::english) const {
    std::vector<std::string> titles;
    for (const auto& row : page_->rows(language)) titles.push_back(row.title);
    return titles;
  }

  const SettingsArchivedConversationRow& row(std::string_view id) const {
    rows_ = page_->rows(WayfernLanguage::english);
    for (const auto& shown : rows_) {
      if (shown.summary.id.rawValue() == id) return shown;
    }
    throw std::runtime_error("no such archived row");
  }

  // The analytics events so far, with every parameter, in name order.
  std::vector<std::string> loggedEvents() const {
    std::vector<std::string> logged;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      std::string line = event.name;
      for (const auto& [name, value] : event.parameters) {
        if (name != "service_environment" && value.ifString()) line += fmt::format(" {}={}", name, *value.ifString());
      }
      logged.push_back(std::move(line));
    }
    return logged;
  }

  std::unique_ptr<SettingsArchivedConversationsPageModel> page_;
  mutable std::vector<SettingsArchivedConversationRow> rows_;
};

TEST_F(SettingsArchivedConversationsPageModelTest, TypingLoadsOnceForTheWholeTextAQuarterSecondAfterTheLastEdit) {
  startPage(archivedThreads(12));
  page_->appear();
  ASSERT_TRUE(reachPause());
  EXPECT_TRUE(page_->model().isObservingHistoryChanges()) << "observed from the first appearance";
  EXPECT_EQ(page_->overlay(), ArchivedOverlay::loading) << "nothing asked yet shows the progress indicator";

  for (const char* typed : {"A", "Ar", "Archived 1"}) {
    clock_.advance(200ms);
    runFor(5ms);
    EXPECT_EQ(page_->model().historyState().kind, ArchivedListState::idle) << "no load within the pause, at " << typed;
    page_->setSearchTerm(typed);
    ASSERT_TRUE(reachPause());
  }
  clock_.advance(249ms);
  main_.poll();
  EXPECT_EQ(page_->model().historyState().kind, ArchivedListState::idle);
  clock_.advance(1ms);
  ASSERT_TRUE(runUntil([&] { return page_->model().historyState().kind == ArchivedListState::ready; }));
  EXPECT_EQ(archivedListSearchTerms(), (std::vector<std::string>{"Archived 1"}));
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Archived 1", "Archived 10", "Archived 11", "Archived 12"}));
  EXPECT_EQ(page_->model().activeHistorySearchTerm(), "Archived 1");

  // The same text again starts nothing; blanks load the whole archived list.
  page_->setSearchTerm("Archived 1");
  main_.poll();
  clock_.advance(1s);
  runFor(20ms);
  EXPECT_EQ(archivedListSearchTerms().size(), 1u);
  page_->setSearchTerm(" \n ");
  endPause();
  ASSERT_TRUE(runUntil([&] { return page_->rows(WayfernLanguage::english).size() == 12; }));
  EXPECT_EQ(page_->model().activeHistorySearchTerm(), std::nullopt);
  EXPECT_TRUE(page_->model().activeHistoryArchived());
  EXPECT_EQ(archivedListSearchTerms(), (std::vector<std::string>{"Archived 1", ""}));
}

TEST_F(SettingsArchivedConversationsPageModelTest, AnEmptyArchiveShowsTheEmptyTextAndNoFooter) {
  startPage({{"t-live", "Live", 1, false}});
  showLoaded();
  EXPECT_TRUE(page_->rows(WayfernLanguage::english).empty()) << "unarchived threads are not listed";
  EXPECT_EQ(page_->overlay(), ArchivedOverlay::empty);
  EXPECT_EQ(page_->footer(), ArchivedFooter::none);
}

TEST_F(SettingsArchivedConversationsPageModelTest, LoadMoreAppendsPagesOfFiftyForTheActiveTextOnly) {
  startPage(archivedThreads(120));
  showLoaded();
  EXPECT_EQ(page_->rows(WayfernLanguage::english).size(), 50u);
  EXPECT_EQ(page_->footer(), ArchivedFooter::loadMoreButton);

  std::vector<std::pair<ArchivedFooter, ArchivedOverlay>> seen;
  const auto token = page_->addObserver([&] { seen.emplace_back(page_->footer(), page_->overlay()); });
  page_->loadMore();
  ASSERT_TRUE(runUntil([&] { return page_->rows(WayfernLanguage::english).size() == 100u; }));
  ASSERT_TRUE(runUntil([&] { return !page_->model().isLoadingMoreHistory(); }));
  page_->removeObserver(token);
  EXPECT_NE(std::ranges::find(seen, std::pair(ArchivedFooter::loadingMore, ArchivedOverlay::none)), seen.end())
      << "the footer's progress indicator while the page loads, the rows without an overlay";
  EXPECT_EQ(page_->footer(), ArchivedFooter::loadMoreButton);

  // A text whose pause has not ended is not the active query: nothing more is loaded.
  page_->setSearchTerm("Archived 11");
  main_.poll();
  const auto requests = listRequestsReceived();
  page_->loadMore();
  runFor(20ms);
  EXPECT_EQ(page_->rows(WayfernLanguage::english).size(), 100u);
  EXPECT_EQ(listRequestsReceived(), requests);
  page_->setSearchTerm("");
  main_.poll();

  page_->loadMore();
  ASSERT_TRUE(runUntil([&] { return page_->rows(WayfernLanguage::english).size() == 120u; }));
  ASSERT_TRUE(runUntil([&] { return !page_->model().isLoadingMoreHistory(); }));
  EXPECT_EQ(page_->footer(), ArchivedFooter::none);
  EXPECT_EQ(loggedEvents(), (std::vector<std::string>(3, "archived_threads_load_more_clicked surface=settings")));
}

TEST_F(SettingsArchivedConversationsPageModelTest, RowsHaveTitlesInThePagesLanguageAndSeparatorsButUnderTheLast) {
  startPage({{"a-empty", "", 3, true}, {"a-named", "Named", 2, true}, {"a-plain", "Plain", 1, true}});
  showLoaded();
  const auto rows = page_->rows(WayfernLanguage::english);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Untitled conversation", "Named", "Plain"}));
  EXPECT_EQ(rowTitles(WayfernLanguage::arabic)[0], "محادثة بلا عنوان");
  EXPECT_EQ((std::vector<bool>{rows[0].hasSeparator, rows[1].hasSeparator, rows[2].hasSeparator}),
            (std::vector<bool>{true, true, false}));
  EXPECT_EQ(rows[0].application, std::nullopt) << "a thread outside the application workspaces has no icon";
  EXPECT_FALSE(rows[0].isRestoring);
}

TEST_F(SettingsArchivedConversationsPageModelTest, AFailedFirstPageShowsTheFailureViewAndRetryLoadsItAgain) {
  startPage(archivedThreads(3),
            {R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "error": {"code": -32000, "message": "busy"}}]})"});
  page_->appear();
  endPause();
  ASSERT_TRUE(runUntil([&] { return page_->model().historyState().kind == ArchivedListState::failed; }));
  EXPECT_EQ(page_->overlay(), ArchivedOverlay::failed);

  std::vector<ArchivedOverlay> seen;
  const auto token = page_->addObserver([&] { seen.push_back(page_->overlay()); });
  page_->retry();
  ASSERT_TRUE(runUntil([&] { return page_->model().historyState().kind == ArchivedListState::ready; }));
  page_->removeObserver(token);
  EXPECT_EQ(seen.front(), ArchivedOverlay::loading) << "the progress indicator again";
  EXPECT_EQ(page_->rows(WayfernLanguage::english).size(), 3u);
  EXPECT_EQ(page_->overlay(), ArchivedOverlay::none);
  EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"archived_threads_retry_clicked surface=settings"}));
}

TEST_F(SettingsArchivedConversationsPageModelTest, AFailedFurtherPageKeepsTheRowsOnScreen) {
  startPage(archivedThreads(60),
            {R"({"on": "request", "method": "thread/list", "times": 1, "do": []})",
             R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "error": {"code": -32000, "message": "busy"}}]})"});
  showLoaded();
  page_->loadMore();
  ASSERT_TRUE(runUntil([&] { return page_->model().historyState().kind == ArchivedListState::failed; }));
  EXPECT_EQ(page_->rows(WayfernLanguage::english).size(), 50u);
  EXPECT_EQ(page_->overlay(), ArchivedOverlay::none);
  EXPECT_EQ(page_->footer(), ArchivedFooter::loadMoreButton) << "the next page can be asked for again";
}

TEST_F(SettingsArchivedConversationsPageModelTest, ARestoreShowsProgressRemovesTheRowAndTheHomeWindowListsTheThread) {
  startPage({{"a-old", "Old", 3, true}, {"a-older", "Older", 2, true}, {"t-live", "Live", 1, false}});
  runOnMain(model_->loadRecentThreads(false, false));
  ASSERT_EQ(ids(model_->recentThreads()), (std::vector<std::string>{"t-live"}));
  showLoaded();

  std::vector<bool> restoringSeen;
  const auto token = page_->addObserver([&] {
    for (const auto& shown : page_->rows(WayfernLanguage::english)) {
      if (shown.summary.id.rawValue() == "a-old") restoringSeen.push_back(shown.isRestoring);
    }
  });
  page_->restore(row("a-old").summary);
  ASSERT_TRUE(runUntil([&] { return ids(model_->recentThreads()).size() == 2; }));
  page_->removeObserver(token);

  EXPECT_EQ(ids(model_->recentThreads()), (std::vector<std::string>{"a-old", "t-live"})) << "the home window's list";
  EXPECT_EQ(ids(page_->model().historyThreads()), (std::vector<std::string>{"a-older"}));
  EXPECT_TRUE(std::ranges::find(restoringSeen, true) != restoringSeen.end()) << "the row showed its progress";
  EXPECT_EQ(page_->alert(WayfernLanguage::english), std::nullopt);
  EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"thread_restore_clicked surface=settings",
                                                      "thread_restore_succeeded surface=settings"}));
}

TEST_F(SettingsArchivedConversationsPageModelTest, ARefusedRestoreKeepsTheRowAndShowsTheAlertUntilOK) {
  startPage({{"a-old", "Old", 2, true}, {"t-live", "Live", 1, false}}, {testing::kArchivedUnarchiveRefused});
  runOnMain(model_->loadRecentThreads(false, false));
  showLoaded();
  page_->restore(row("a-old").summary);
  ASSERT_TRUE(runUntil([&] { return page_->alert(WayfernLanguage::english).has_value(); }));
  const auto code = page_->model().threadOperationFailure()->code();
  EXPECT_EQ(code, "threadUnarchive.serverError.-32000");
  EXPECT_EQ(page_->alert(WayfernLanguage::english),
            (SettingsArchivedConversationsAlert{"The Conversation Could Not Be Changed",
                                                "Something went wrong (threadUnarchive.serverError.-32000).",
                                                "OK"}));
  EXPECT_EQ(page_->alert(WayfernLanguage::hebrew)->message, "משהו השתבש (" + code + ").");
  EXPECT_EQ(ids(page_->model().historyThreads()), (std::vector<std::string>{"a-old"}));
  EXPECT_FALSE(row("a-old").isRestoring) << "the restore button is back";
  EXPECT_EQ(ids(model_->recentThreads()), (std::vector<std::string>{"t-live"})) << "the home window unchanged";

  page_->setAlertPresented(true);
  EXPECT_TRUE(page_->alert(WayfernLanguage::english).has_value()) << "presenting changes nothing";
  page_->confirmAlert();
  EXPECT_EQ(page_->alert(WayfernLanguage::english), std::nullopt);
  const auto category = std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(code)));
  EXPECT_EQ(loggedEvents(),
            (std::vector<std::string>{
                "thread_restore_clicked surface=settings",
                "thread_restore_failed failure_category=" + category + " failure_code=" + code + " surface=settings",
                "thread_operation_error_dismissed failure_category=" + category + " operation=restore surface=settings"}));
}

TEST_F(SettingsArchivedConversationsPageModelTest, ARowThatLeftTheListIsStaleAndDismissingOtherwiseLogsNothing) {
  startPage(archivedThreads(3));
  showLoaded();
  const auto gone = row("a-002").summary;
  page_->setSearchTerm("Archived 1");
  endPause();
  ASSERT_TRUE(runUntil([&] { return page_->rows(WayfernLanguage::english).size() == 1; }));
  analytics_->clear();

  page_->restore(gone);
  ASSERT_TRUE(runUntil([&] { return page_->alert(WayfernLanguage::english).has_value(); }));
  EXPECT_EQ(page_->alert(WayfernLanguage::english)->message, "Something went wrong (selectionStale).");
  EXPECT_EQ(standInReceivedCount("thread/unarchive"), 0);
  page_->setAlertPresented(false);
  EXPECT_EQ(page_->alert(WayfernLanguage::english), std::nullopt);
  EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"thread_restore_clicked surface=settings"}));
}

TEST_F(SettingsArchivedConversationsPageModelTest, LeavingEmptiesTheListAndComingBackLoadsAgainAfterThePause) {
  startPage(archivedThreads(3));
  page_->setSearchTerm("Archived");
  showLoaded();
  ASSERT_EQ(page_->rows(WayfernLanguage::english).size(), 3u);

  page_->disappear();
  EXPECT_FALSE(page_->model().isObservingHistoryChanges());
  EXPECT_TRUE(page_->rows(WayfernLanguage::english).empty());
  EXPECT_EQ(page_->model().historyState().kind, ArchivedListState::idle);
  EXPECT_EQ(page_->model().activeHistorySearchTerm(), std::nullopt);
  EXPECT_FALSE(page_->model().activeHistoryArchived());
  EXPECT_EQ(page_->overlay(), ArchivedOverlay::loading);

  // An edit while away starts nothing; the next appearance loads the kept text after its pause.
  page_->setSearchTerm("Archived 2");
  clock_.advance(1s);
  runFor(20ms);
  EXPECT_EQ(archivedListSearchTerms(), (std::vector<std::string>{"Archived"}));
  page_->appear();
  ASSERT_TRUE(reachPause());
  EXPECT_TRUE(page_->model().isObservingHistoryChanges());
  EXPECT_EQ(page_->model().historyState().kind, ArchivedListState::idle);
  clock_.advance(SettingsArchivedConversationsPageModel::kSearchPause);
  ASSERT_TRUE(runUntil([&] { return page_->model().historyState().kind == ArchivedListState::ready; }));
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Archived 2"}));
}

TEST_F(SettingsArchivedConversationsPageModelTest, ARestoreStartedBeforeThePageWentAwayStillRefreshesTheHomeWindow) {
  startPage({{"a-old", "Old", 2, true}, {"t-live", "Live", 1, false}});
  runOnMain(model_->loadRecentThreads(false, false));
  showLoaded();
  // The page goes away as soon as the restore is on its way to the runtime.
  bool left = false;
  const auto token = page_->addObserver([&] {
    if (left || !page_->model().pendingThreadOperations().contains("a-old")) return;
    left = true;
    page_->disappear();
  });
  page_->restore(row("a-old").summary);
  ASSERT_TRUE(runUntil([&] { return left; }));
  page_->removeObserver(token);
  page_.reset();
  ASSERT_TRUE(runUntil([&] { return ids(model_->recentThreads()).size() == 2; }));
  EXPECT_EQ(ids(model_->recentThreads()), (std::vector<std::string>{"a-old", "t-live"}));
}

TEST(SettingsArchivedConversationsPresentationTest, TheOverlayFollowsTheStateOnlyWhileNoRowIsLoaded) {
  const auto failure = ConversationHistoryCatalogFailure::invalidPageSize(0);
  struct OverlayCase {
    HomeThreadCollectionState state;
    bool listEmpty;
    ArchivedOverlay expected;
  };
  for (const auto& check : {OverlayCase{HomeThreadCollectionState::idle(), true, ArchivedOverlay::loading},
                            OverlayCase{HomeThreadCollectionState::loading(), true, ArchivedOverlay::loading},
                            OverlayCase{HomeThreadCollectionState::ready(), true, ArchivedOverlay::empty},
                            OverlayCase{HomeThreadCollectionState::failed(failure), true, ArchivedOverlay::failed},
                            OverlayCase{HomeThreadCollectionState::idle(), false, ArchivedOverlay::none},
                            OverlayCase{HomeThreadCollectionState::loading(), false, ArchivedOverlay::none},
                            OverlayCase{HomeThreadCollectionState::ready(), false, ArchivedOverlay::none},
                            OverlayCase{HomeThreadCollectionState::failed(failure), false, ArchivedOverlay::none}}) {
    EXPECT_EQ(settingsArchivedConversationsOverlay(check.state, check.listEmpty), check.expected)
        << static_cast<int>(check.state.kind) << " empty=" << check.listEmpty;
  }
  EXPECT_EQ(settingsArchivedConversationsFooter(false, true), ArchivedFooter::none);
  EXPECT_EQ(settingsArchivedConversationsFooter(true, true), ArchivedFooter::loadingMore);
  EXPECT_EQ(settingsArchivedConversationsFooter(true, false), ArchivedFooter::loadMoreButton);
}

TEST(SettingsArchivedConversationsPresentationTest, AnAlertWithoutAFailureSaysUnknown) {
  EXPECT_EQ(settingsArchivedConversationsAlert(std::nullopt, WayfernLanguage::english).message,
            "Something went wrong (unknown).");
  EXPECT_EQ(settingsArchivedConversationsAlert(HomeThreadManagementFailure::runtimeUnavailable(std::nullopt),
                                               WayfernLanguage::arabic),
            (SettingsArchivedConversationsAlert{"تعذّر تغيير المحادثة", "حدث خطأ ما (runtimeUnavailable).", "حسنًا"}));
}

}  // namespace
}  // namespace wayfern
