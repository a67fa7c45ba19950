// The header model over the real history catalog and list changes, on the real bus whose child is the
// stand-in runtime keeping threads in the target application's workspace folder.
#include "app/companion/header/companion_header_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"
#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"

namespace companion_header_model_tests {
namespace {

using namespace wayfern;
using namespace std::chrono_literals;
using State = CompanionHeaderHistoryState::Case;

constexpr const char* kApplication = "org.example.Editor";

class CompanionHeaderModelTest : public wayfern::testing::HomeViewModelFixture {
 protected:
  // `count` threads "t-001"... in the application's workspace ("Thread 1"..., the first the newest), and
  // `rules` answered before them.
  void startHeader(int count, const std::vector<std::string>& rules = {}) {
    std::filesystem::create_directories(workspace());
    std::string records;
    for (int index = 1; index <= count; ++index) {
      records += fmt::format(
          R"({}{{"archived": false, "createdAt": 1700000000, "cwd": "{}", "id": "t-{:03}", "lastActivity": {}, "preview": "Thread {}", "recencyAt": {}, "turns": []}})",
          records.empty() ? "" : ",", workspace().string(), index, count - index + 1, index,
          1700000000 + count - index + 1);
    }
    foundation::testing::writeTestFile(
        standInFile("conversations.json"),
        fmt::format(R"({{"format": 1, "threadCount": 5000, "turnCount": 0, "activity": 5000, "threads": [{}]}})",
                    records));
    std::string joined;
    for (const auto& rule : rules) joined += (joined.empty() ? "" : ",") + rule;
    compose(R"({"conversations": {"reply": ["Done."]}, "rules": [)" + joined + "]}");
    identity_ = start();
    const auto resolver = ConversationHistoryWorkspaceResolver::available(
        std::make_shared<FileSystemConversationHistoryWorkspaceResolver>(workspacesRoot()));
    catalog_ = std::make_shared<ConversationHistoryCatalog>(io_.get_executor(),
                                                            ConversationHistoryCatalogLoader(bus_, resolver, clock_));
    listChanges_ = std::make_shared<ConversationHistoryListChanges>(
        io_.get_executor(), std::make_shared<AgentRuntimeBusConversationListEvidenceSource>(bus_), resolver);
    header_ = std::make_shared<CompanionHeaderModel>(
        CompanionHeaderModel::Inputs{"Editor", *ConversationHistoryApplicationIdentifier::init(kApplication),
                                     main_.get_executor(), catalog_, listChanges_});
    header_->addObserver([this](CompanionHeaderModel::Property property) {
      if (property == CompanionHeaderModel::Property::historyState ||
          property == CompanionHeaderModel::Property::historyEntries) {
        seen_.push_back(fmt::format("{}:{}", int(header_->historyState().kind()), header_->historyEntries().size()));
      }
    });
  }
  std::filesystem::path workspace() const {
    return std::filesystem::weakly_canonical(workspacesRoot()) / kApplication / "workspace-1";
  }
  std::vector<std::string> entryIDs() const {
    std::vector<std::string> result;
    for (const auto& entry : header_->historyEntries()) result.push_back(entry.id.rawValue());
    return result;
  }
  bool settled() {
    return runUntil([&] { return header_->historyState().kind() == State::ready; });
  }
  static std::string seen(State state, std::size_t entries) { return fmt::format("{}:{}", int(state), entries); }

  std::shared_ptr<CompanionHeaderModel> header_;
  std::vector<std::string> seen_;
};

TEST_F(CompanionHeaderModelTest, PresentingLoadsAPageOnceAndOpeningAgainShowsTheLastListFirst) {
  startHeader(40);
  header_->presentHistory();
  header_->presentHistory();  // one refresh, one observation
  ASSERT_TRUE(settled());
  EXPECT_EQ(seen_,
            (std::vector<std::string>{seen(State::loading, 0), seen(State::loading, 30), seen(State::ready, 30)}));
  EXPECT_EQ(standInReceivedCount("thread/list"), 1);
  ASSERT_EQ(header_->historyEntries().size(), 30u);
  EXPECT_EQ(header_->historyEntries().front().id.rawValue(), "t-001");
  EXPECT_EQ(header_->historyEntries().front().title, "Thread 1");
  EXPECT_TRUE(header_->historyHasMore());

  header_->dismissHistory(true);
  header_->dismissHistory(true);  // not shown: no second focus request
  EXPECT_EQ(header_->historyFocusRequestGeneration(), 1u);
  seen_.clear();
  header_->presentHistory();
  ASSERT_TRUE(runUntil([&] { return seen_.size() >= 2 && header_->historyState().kind() == State::ready; }));
  // The last list stays on screen while the first page is loaded again.
  EXPECT_EQ(seen_, (std::vector<std::string>{seen(State::loading, 30), seen(State::ready, 30)}));
}

TEST_F(CompanionHeaderModelTest, LoadingMoreShowsTheNextPageAndStopsAtTheEnd) {
  startHeader(40);
  header_->presentHistory();
  ASSERT_TRUE(settled());
  const auto requests = standInReceivedCount("thread/list");
  runOnMain(header_->loadMoreHistory());
  // Every thread of the pages loaded, not cut back to one page.
  EXPECT_EQ(header_->historyEntries().size(), 40u);
  EXPECT_EQ(entryIDs().back(), "t-040");
  EXPECT_FALSE(header_->historyHasMore());
  EXPECT_FALSE(header_->isLoadingMoreHistory());
  runOnMain(header_->loadMoreHistory());  // none remains: nothing is asked
  EXPECT_EQ(standInReceivedCount("thread/list"), requests + 1);
}

TEST_F(CompanionHeaderModelTest, AFailedLoadShowsFailedUntilTheRetryAndAFailedQuietReloadChangesNothing) {
  const std::string fails =
      R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "error": {"code": -32000, "message": "busy"}}]})";
  startHeader(3, {fails});
  header_->presentHistory();
  ASSERT_TRUE(runUntil([&] { return header_->historyState().kind() == State::failed; }));
  EXPECT_TRUE(header_->historyEntries().empty());
  // The person's retry: loading, then the list.
  seen_.clear();
  runOnMain(header_->reloadHistory(false, false));
  EXPECT_EQ(seen_, (std::vector<std::string>{seen(State::loading, 0), seen(State::loading, 3), seen(State::ready, 3)}));
  // A reload after a change fails quietly (the runtime went away): still ready with the same list.
  await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
  seen_.clear();
  runOnMain(header_->reloadHistory(true, true));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(header_->historyState().kind(), State::ready);
  EXPECT_EQ(entryIDs(), (std::vector<std::string>{"t-001", "t-002", "t-003"}));
}

TEST_F(CompanionHeaderModelTest, ShownHistoryFollowsTheApplicationsThreadChanges) {
  startHeader(3);
  header_->presentHistory();
  ASSERT_TRUE(settled());
  const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
  const auto start = [&](const std::string& cwd) {
    const auto started = await(bus_->startThread(*foundation::readJson(fmt::format(R"({{"cwd": "{}"}})", cwd)),
                                                 channel->id(), deadlineIn(30s)));
    EXPECT_TRUE(started) << started.error().diagnosticCode();
    return started ? started->threadID.rawValue() : std::string();
  };
  // Started for the application: on top at once, untitled.
  const std::string ours = start(workspace().string());
  ASSERT_TRUE(runUntil([&] { return !entryIDs().empty() && entryIDs().front() == ours; }));
  EXPECT_EQ(header_->historyEntries().front().title, std::nullopt);
  // Started for another application: never listed.
  const std::string theirs = start("/home/user");
  runFor(300ms);
  EXPECT_EQ(std::ranges::count(entryIDs(), theirs), 0);
  // Archived: gone at once, and the quiet reload keeps it gone.
  ASSERT_TRUE(await(bus_->executeCommand(
      AgentRuntimeMethod::threadArchive, *foundation::readJson(R"({"threadId": "t-002"})"), channel->id(),
      ThreadID::initValidatingAppServerValue("t-002").value(), deadlineIn(30s), std::nullopt)));
  ASSERT_TRUE(runUntil([&] { return std::ranges::count(entryIDs(), std::string("t-002")) == 0; }));
  runFor(300ms);
  EXPECT_EQ(std::ranges::count(entryIDs(), std::string("t-002")), 0);
  EXPECT_EQ(header_->historyState().kind(), State::ready);

  // Hidden: a change reaching the model then is ignored.
  header_->dismissHistory(false);
  const auto before = header_->historyEntries();
  runOnMain(header_->handleHistoryListChange(ConversationHistoryListChange::thread(
      ConversationHistoryListChange::Case::deleted,
      {ThreadID::initValidatingAppServerValue("t-001").value(),
       *ConversationHistoryApplicationIdentifier::init(kApplication), std::nullopt, std::nullopt})));
  EXPECT_EQ(header_->historyEntries(), before);
}

TEST(CompanionHeaderHistoryEntryTitle, NameElsePreviewsFirstLineWithText) {
  struct Case {
    std::optional<std::string> name;
    std::string preview;
    std::optional<std::string> title;
  };
  for (const Case& c : {Case{"Plan", "ignored", "Plan"}, Case{"", "  indented\nsecond", "  indented"},
                        Case{std::nullopt, "\r\n\v\f\xC2\x85\xE2\x80\xA8\xE2\x80\xA9 last", " last"},
                        Case{std::nullopt, "one\rtwo", "one"}, Case{"", "\n\r\n\n", std::nullopt},
                        Case{std::nullopt, "", std::nullopt}}) {
    SCOPED_TRACE(c.preview);
    ConversationHistorySummary summary{ThreadID::initValidatingAppServerValue("t-1").value(),
                                       ConversationHistoryTargetApplicationResolution::unidentified(),
                                       c.name,
                                       c.preview,
                                       {},
                                       ConversationHistoryThreadStatus::idle()};
    EXPECT_EQ(historyEntryTitle(summary), c.title);
  }
}

}  // namespace
}  // namespace companion_header_model_tests
