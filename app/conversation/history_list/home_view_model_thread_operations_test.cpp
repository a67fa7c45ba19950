// Selecting history threads with the conversation shown for them, and archive and restore through the
// real bus to the stand-in runtime, with the refusals, failures and analytics of each.
#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"
#include "app/conversation/history_list/testing/recording_history_conversations.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using ManagementFailure = HomeThreadManagementFailure::Case;

ThreadID threadNamed(std::string_view id) { return ThreadID::initValidatingAppServerValue(id).value(); }

class HomeViewModelThreadOperationsTest : public testing::HomeViewModelFixture {
 protected:
  void startShowing(std::vector<testing::SeededThread> threads, bool archived, const std::vector<std::string>& rules = {}) {
    startWith(threads, rules);
    conversations_ = std::make_shared<testing::RecordingHistoryConversations>();
    model_ = makeModel(AgentRuntimeService(bus_), conversations_);
    runOnMain(model_->loadHistoryPage("", archived, false, false));
    ASSERT_EQ(model_->historyState().kind, HomeThreadCollectionState::Case::ready);
  }
  std::vector<std::string> receivedParamsOf(std::string_view method) const {
    std::vector<std::string> params;
    std::istringstream lines(foundation::testing::readTestFile(standInFile("received.jsonl")));
    for (std::string line; std::getline(lines, line);) {
      const auto message = foundation::readJson(line);
      if (message && message->findString("method") && *message->findString("method") == method) {
        params.push_back(*foundation::writeJson(*message->find("params")));
      }
    }
    return params;
  }

  std::shared_ptr<testing::RecordingHistoryConversations> conversations_;
};

TEST_F(HomeViewModelThreadOperationsTest, SelectionShowsOneConversationAndANewTaskReplacesIt) {
  startShowing(testing::numberedThreads(3), false);
  model_->selectHistoryThread(threadNamed("t-001"));
  const auto shown = model_->historyConversation();
  model_->selectHistoryThread(threadNamed("t-001"));
  EXPECT_EQ(model_->historyConversation(), shown) << "the selected thread keeps its conversation";
  model_->selectHistoryThread(threadNamed("t-002"));
  EXPECT_EQ(conversations_->log, (std::vector<std::string>{"t-001 made", "t-001 released: home-history-selection-changed",
                                                           "t-002 made"}));

  // The shown page asks for a new task: refused without a workspace, then served in the thread's workspace.
  auto& item = *conversations_->made.back();
  EXPECT_EQ(item.requestNewConversation(), CompanionConversationNewTaskRequestOutcome::blocked);
  item.workspace = "/work/space";
  item.mutationInFlight = true;
  EXPECT_EQ(item.requestNewConversation(), CompanionConversationNewTaskRequestOutcome::blocked);
  item.mutationInFlight = false;
  EXPECT_EQ(item.requestNewConversation(), CompanionConversationNewTaskRequestOutcome::started);
  EXPECT_EQ(model_->selectedThreadID(), std::nullopt);
  auto& newTask = *conversations_->made.back();
  EXPECT_EQ(item.requestNewConversation(), CompanionConversationNewTaskRequestOutcome::blocked) << "no longer shown";
  EXPECT_EQ(newTask.requestNewConversation(), CompanionConversationNewTaskRequestOutcome::alreadyUnbound);

  // The new task's thread is selected once adopted, and kept by a page that does not list it yet.
  newTask.adoptThread(threadNamed("thread-new"));
  EXPECT_EQ(model_->selectedThreadID(), threadNamed("thread-new"));
  runOnMain(model_->loadHistoryPage("", false, true, true));
  EXPECT_EQ(model_->selectedThreadID(), threadNamed("thread-new"));

  model_->closeHistory();
  EXPECT_EQ(conversations_->log,
            (std::vector<std::string>{"t-001 made", "t-001 released: home-history-selection-changed", "t-002 made",
                                      "new task made in /work/space", "t-002 released: current-item-replaced",
                                      "new task released: home-history-closed"}));
  EXPECT_EQ(model_->historyConversation(), nullptr);
  EXPECT_EQ(model_->selectedThreadID(), std::nullopt);
}

TEST_F(HomeViewModelThreadOperationsTest, TheSelectedRowIsTheHistorysThenTheRecentListsAndNewTaskReplacesTheShownItem) {
  startShowing(testing::numberedThreads(3), false);
  runOnMain(model_->loadRecentThreads(false, false));
  EXPECT_EQ(model_->selectedSummary(), nullptr) << "nothing selected";
  model_->selectHistoryThread(threadNamed("t-002"));
  ASSERT_NE(model_->selectedSummary(), nullptr);
  EXPECT_EQ(model_->selectedSummary(), &model_->historyThreads()[1]);
  // The history closed (its window went): a thread chosen from the recent list is still found there.
  model_->closeHistory();
  model_->selectHistoryThread(threadNamed("t-003"));
  ASSERT_NE(model_->selectedSummary(), nullptr);
  EXPECT_EQ(model_->selectedSummary()->id, threadNamed("t-003"));
  model_->selectHistoryThread(threadNamed("t-404"));
  EXPECT_EQ(model_->selectedSummary(), nullptr) << "listed nowhere";

  EXPECT_TRUE(model_->showNewTaskConversation());
  EXPECT_EQ(model_->selectedThreadID(), std::nullopt);
  EXPECT_EQ(model_->historyConversation(), conversations_->made.back());
  EXPECT_EQ(conversations_->log,
            (std::vector<std::string>{"t-002 made", "t-002 released: home-history-closed", "t-003 made",
                                      "t-003 released: home-history-selection-changed", "t-404 made", "new task made",
                                      "t-404 released: current-item-replaced"}));
  // Its thread, once adopted, is the selection.
  conversations_->made.back()->adoptThread(threadNamed("t-new"));
  EXPECT_EQ(model_->selectedThreadID(), threadNamed("t-new"));
}

TEST_F(HomeViewModelThreadOperationsTest, NewTaskWithoutConversationsChangesNothing) {
  startShowing(testing::numberedThreads(1), false);
  model_ = makeModel(AgentRuntimeService(bus_));
  runOnMain(model_->loadHistoryPage("", false, false, false));
  model_->selectHistoryThread(threadNamed("t-001"));
  EXPECT_FALSE(model_->showNewTaskConversation());
  EXPECT_EQ(model_->selectedThreadID(), threadNamed("t-001"));
}

TEST_F(HomeViewModelThreadOperationsTest, ASelectedThreadMissingFromAFreshPageIsDeselected) {
  startShowing(testing::numberedThreads(3), false);
  model_->selectHistoryThread(threadNamed("t-009"));
  runOnMain(model_->loadHistoryPage("", false, true, true));
  EXPECT_EQ(model_->selectedThreadID(), std::nullopt);
  EXPECT_EQ(conversations_->log, (std::vector<std::string>{"t-009 made", "t-009 released: home-history-selection-changed"}));
}

TEST_F(HomeViewModelThreadOperationsTest, ArchivingTheSelectedThreadSendsOneRequestAndReloadsWithoutIt) {
  startShowing(testing::numberedThreads(4), false);
  runOnMain(model_->loadRecentThreads(false, false));
  model_->selectHistoryThread(threadNamed("t-002"));
  auto archived = begin(model_->archiveHistoryThread(historyRow("t-002"), ""));
  auto again = begin(model_->archiveHistoryThread(historyRow("t-002"), ""));
  EXPECT_FALSE(finish(again)) << "one operation per thread";
  // While the archive waits for its answer it is the thread's operation; on a quick machine the answer
  // may have come while the second request was refused.
  const auto pending = model_->pendingThreadOperations();
  if (const auto operation = pending.find("t-002"); operation != pending.end()) {
    EXPECT_EQ(operation->second, HomeThreadManagementOperation::archive);
  }
  EXPECT_TRUE(finish(archived));
  EXPECT_TRUE(model_->pendingThreadOperations().empty());
  EXPECT_EQ(receivedParamsOf("thread/archive"), (std::vector<std::string>{R"({"threadId":"t-002"})"}));
  EXPECT_EQ(ids(model_->historyThreads()), (std::vector<std::string>{"t-001", "t-003", "t-004"}));
  EXPECT_EQ(ids(model_->recentThreads()), (std::vector<std::string>{"t-001", "t-003", "t-004"}));
  EXPECT_EQ(model_->selectedThreadID(), std::nullopt);
  EXPECT_EQ(conversations_->log, (std::vector<std::string>{"t-002 made", "t-002 released: home-history-selection-changed"}));
  EXPECT_EQ(model_->threadOperationFailure(), std::nullopt);
  EXPECT_EQ(events(), (std::vector<std::string>{"thread_archive_succeeded surface=conversation"}));
}

TEST_F(HomeViewModelThreadOperationsTest, RestoringFromTheArchivedListSendsUnarchive) {
  startShowing({{"t-old", "Old", 1, true}, {"t-live", "Live", 2, false}}, true);
  ASSERT_EQ(ids(model_->historyThreads()), (std::vector<std::string>{"t-old"}));
  EXPECT_TRUE(runOnMain(model_->restoreHistoryThread(historyRow("t-old"), "")));
  EXPECT_EQ(receivedParamsOf("thread/unarchive"), (std::vector<std::string>{R"({"threadId":"t-old"})"}));
  EXPECT_TRUE(model_->historyThreads().empty());
  EXPECT_EQ(events(), (std::vector<std::string>{"thread_restore_succeeded surface=settings"}));
}

TEST_F(HomeViewModelThreadOperationsTest, RefusedChecksSendNothingAndLogNothing) {
  startShowing(testing::numberedThreads(2), false);
  auto active = historyRow("t-001");
  active.status = ConversationHistoryThreadStatus::active({});
  auto unlisted = historyRow("t-001");
  unlisted.id = threadNamed("t-404");
  struct Case {
    const char* name;
    bool restore;
    ConversationHistorySummary row;
    ManagementFailure expected;
  };
  for (const auto& check : {Case{"active", false, active, ManagementFailure::activeThreadCannotBeArchived},
                            Case{"unlisted", false, unlisted, ManagementFailure::selectionStale},
                            Case{"restore from the unarchived list", true, historyRow("t-002"), ManagementFailure::selectionStale}}) {
    const bool done = runOnMain(check.restore ? model_->restoreHistoryThread(check.row, "")
                                              : model_->archiveHistoryThread(check.row, ""));
    EXPECT_FALSE(done) << check.name;
    ASSERT_TRUE(model_->threadOperationFailure()) << check.name;
    EXPECT_EQ(model_->threadOperationFailure()->kind(), check.expected) << check.name;
  }
  model_->setThreadOperationFailure(std::nullopt);
  EXPECT_EQ(model_->threadOperationFailure(), std::nullopt);
  EXPECT_TRUE(receivedParamsOf("thread/archive").empty());
  EXPECT_TRUE(receivedParamsOf("thread/unarchive").empty());
  EXPECT_TRUE(events().empty());
}

TEST_F(HomeViewModelThreadOperationsTest, FailuresKeepTheListAndCarryTheirCodes) {
  startShowing(testing::numberedThreads(3), false,
               {R"({"on": "request", "method": "thread/archive", "times": 1, "do": [{"op": "respond", "error": {"code": -32000, "message": "locked"}}]})",
                R"({"on": "request", "method": "thread/archive", "times": 1, "do": [{"op": "hold", "label": "slow"}]})"});
  EXPECT_FALSE(runOnMain(model_->archiveHistoryThread(historyRow("t-001"), "")));
  ASSERT_TRUE(model_->threadOperationFailure());
  const auto refusedCode = model_->threadOperationFailure()->code();
  EXPECT_TRUE(refusedCode.starts_with("threadArchive.serverError")) << refusedCode;

  // Unanswered for 30 s: the bus's deadline, reported once, and the outcome is unknown.
  auto slow = begin(model_->archiveHistoryThread(historyRow("t-002"), ""));
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount("thread/archive") >= 2; }));
  awaitSleepersDueWithin(1, 30s);
  clock_.advance(30s);
  EXPECT_FALSE(finish(slow));
  const auto deadlineCode = model_->threadOperationFailure()->code();
  EXPECT_EQ(deadlineCode, "threadArchive.deadlineExceededOutcomeUnknown");
  EXPECT_EQ(ids(model_->historyThreads()), (std::vector<std::string>{"t-001", "t-002", "t-003"}));
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].operation, "runtime_request");
  EXPECT_EQ(reports[1].context, (std::map<std::string, std::string>{{"method", "thread/archive"}, {"threadId", "t-002"}}));
  EXPECT_EQ(events(), (std::vector<std::string>{"thread_archive_failed surface=conversation failure_code=" + refusedCode,
                                                "thread_archive_outcome_unknown surface=conversation failure_code=" + deadlineCode}));
}

TEST_F(HomeViewModelThreadOperationsTest, ARuntimeNeverComposedFailsAtOnce) {
  startWith({{"t-old", "Old", 1, true}});
  model_ = makeModel(AgentRuntimeService());
  runOnMain(model_->loadHistoryPage("", true, false, false));
  EXPECT_FALSE(runOnMain(model_->restoreHistoryThread(historyRow("t-old"), "")));
  EXPECT_EQ(model_->threadOperationFailure()->code(), "runtimeUnavailable");
  EXPECT_EQ(events(), (std::vector<std::string>{"thread_restore_failed surface=settings failure_code=runtimeUnavailable"}));
  EXPECT_TRUE(receivedParamsOf("thread/unarchive").empty());
}

TEST_F(HomeViewModelThreadOperationsTest, ABusThatStoppedFailsAtTheChannelWithoutAReport) {
  startShowing({{"t-old", "Old", 1, true}}, true);
  const auto row = historyRow("t-old");
  await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
  EXPECT_FALSE(runOnMain(model_->restoreHistoryThread(row, "")));
  EXPECT_EQ(model_->threadOperationFailure()->code(), "threadUnarchive.runtimeUnavailable");
  EXPECT_TRUE(reports_->reports().empty());
}

TEST(HomeThreadManagementFailureTest, EqualOnlyWithTheSameCaseOperationAndPayload) {
  const auto deadline = AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::threadArchive, true);
  const auto archive = HomeThreadManagementFailure::runtime(HomeThreadManagementOperation::archive, deadline);
  EXPECT_EQ(archive, HomeThreadManagementFailure::runtime(HomeThreadManagementOperation::archive, deadline));
  EXPECT_NE(archive, HomeThreadManagementFailure::runtime(HomeThreadManagementOperation::unarchive, deadline));
  EXPECT_NE(HomeThreadManagementFailure::selectionStale(), HomeThreadManagementFailure::activeThreadCannotBeArchived());
  EXPECT_EQ(HomeThreadManagementFailure::runtimeUnavailable(std::nullopt).code(), "runtimeUnavailable");
}

}  // namespace
}  // namespace wayfern
