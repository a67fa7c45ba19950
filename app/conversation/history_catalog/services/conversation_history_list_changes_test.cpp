#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <filesystem>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using Evidence = AgentRuntimeConversationListChangeEvidence;
using ChangeKind = ConversationHistoryListChange::Case;

// The bus's side of the observation, in process: registered streams get the running generation first,
// then every published item, and a delivery lag after a drop.
class PublishingEvidenceSource final : public ConversationListEvidenceSource {
 public:
  boost::asio::awaitable<void> conversationListChanges(std::shared_ptr<EvidenceStream> stream) override {
    if (generation) stream->yield(Evidence::generationAvailable(*generation));
    streams.push_back(stream);
    co_return;
  }
  void publish(const Evidence& evidence) {
    for (const auto& weak : streams) {
      if (const auto stream = weak.lock();
          stream && stream->yield(evidence) == foundation::YieldResult::droppedOldest) {
        stream->yield(Evidence::deliveryLag(generation));
      }
    }
  }
  std::size_t liveRegistrations() const {
    return static_cast<std::size_t>(std::count_if(streams.begin(), streams.end(), [](const auto& weak) {
      const auto stream = weak.lock();
      return stream != nullptr;
    }));
  }

  std::optional<AgentRuntimeGeneration> generation;
  std::vector<std::weak_ptr<EvidenceStream>> streams;
};

using testing::thread;

class ConversationHistoryListChangesTest : public ::testing::Test {
 protected:
  ConversationHistoryListChangesTest() {
    std::filesystem::create_directories(root());
    service_ = std::make_shared<ConversationHistoryListChanges>(
        context_.get_executor(), source_,
        ConversationHistoryWorkspaceResolver::available(
            std::make_shared<FileSystemConversationHistoryWorkspaceResolver>(root())));
  }

  std::filesystem::path root() const { return directory_.path() / "AgentWorkspaces"; }

  template <class T>
  T run(boost::asio::awaitable<T> awaitable) {
    auto future = boost::asio::co_spawn(context_, std::move(awaitable), boost::asio::use_future);
    settle();
    return future.get();
  }
  void settle() {
    context_.restart();
    context_.poll();
  }

  // Everything the stream holds now.
  std::vector<ConversationHistoryListChange> drain(const std::shared_ptr<ConversationHistoryListChanges::ChangeStream>& stream) {
    std::vector<ConversationHistoryListChange> changes;
    for (;;) {
      auto next = boost::asio::co_spawn(context_, stream->next(), boost::asio::use_future);
      settle();
      if (next.wait_for(std::chrono::seconds(0)) != std::future_status::ready) break;
      changes.push_back(*next.get());
    }
    // The pending next() is abandoned with the io_context's work; the stream stays usable.
    context_.stop();
    return changes;
  }

  Evidence started(std::string_view id, const std::filesystem::path& cwd, bool ephemeral = false) {
    const auto params = foundation::Json(foundation::JsonObject{
        {"thread", foundation::JsonObject{{"id", std::string(id)},
                                          {"cwd", cwd.string()},
                                          {"recencyAt", 5},
                                          {"status", foundation::JsonObject{{"type", "idle"}}},
                                          {"ephemeral", ephemeral},
                                          {"source", "vscode"}}}});
    return Evidence::started(*ConversationHistoryStartedThreadProjection::init(params));
  }

  foundation::testing::TemporaryDirectory directory_;
  boost::asio::io_context context_;
  std::shared_ptr<PublishingEvidenceSource> source_ = std::make_shared<PublishingEvidenceSource>();
  std::shared_ptr<ConversationHistoryListChanges> service_;
};

TEST_F(ConversationHistoryListChangesTest, StartedThreadsCarryTheirApplicationToLaterChanges) {
  source_->generation = AgentRuntimeGeneration{foundation::Uuid::random()};
  const auto stream = run(service_->changes());
  settle();
  source_->publish(started("in-app", root() / "com.example.Editor" / "ws"));
  source_->publish(started("ephemeral", root() / "com.example.Editor" / "ws", true));
  source_->publish(started("outside", directory_.path() / "home"));
  source_->publish(Evidence::statusChanged(thread("in-app"), ConversationHistoryThreadStatus::idle()));
  source_->publish(Evidence::archived(thread("in-app")));
  source_->publish(Evidence::deleted(thread("in-app")));
  source_->publish(Evidence::statusChanged(thread("in-app"), ConversationHistoryThreadStatus::idle()));
  source_->publish(Evidence::nameUpdated(thread("outside"), "renamed"));
  settle();

  const auto changes = drain(stream);
  std::vector<ChangeKind> kinds;
  for (const auto& change : changes) kinds.push_back(change.kind());
  EXPECT_EQ(kinds, (std::vector<ChangeKind>{ChangeKind::synchronizationRequired, ChangeKind::started, ChangeKind::started,
                                            ChangeKind::statusChanged, ChangeKind::archived, ChangeKind::deleted,
                                            ChangeKind::statusChanged, ChangeKind::nameUpdated}));
  const auto editor = *ConversationHistoryApplicationIdentifier::init("com.example.Editor");
  EXPECT_EQ(changes[1].applicationIdentifier(), editor);
  EXPECT_EQ(changes[2].startedSummary()->targetApplicationResolution.kind(),
            ConversationHistoryTargetApplicationResolution::Case::unidentified);
  EXPECT_EQ(changes[3].applicationIdentifier(), editor);
  EXPECT_EQ(changes[5].applicationIdentifier(), editor);
  EXPECT_EQ(changes[6].applicationIdentifier(), std::nullopt);
  EXPECT_EQ(changes[7].threadChange()->name, "renamed");
}

TEST_F(ConversationHistoryListChangesTest, ASlowObserverGetsTheNewestChangesThenASynchronization) {
  const auto stream = run(service_->changes());
  settle();
  for (int index = 0; index < 65; ++index) {
    source_->publish(Evidence::archived(thread("t" + std::to_string(index))));
    settle();
  }
  const auto changes = drain(stream);
  ASSERT_EQ(changes.size(), 64u);
  EXPECT_EQ(changes.front().threadID(), thread("t2"));
  EXPECT_EQ(changes[62].threadID(), thread("t64"));
  EXPECT_EQ(changes.back().kind(), ChangeKind::synchronizationRequired);
}

TEST_F(ConversationHistoryListChangesTest, ObservationEndsWithTheLastObserverAndRestartsFresh) {
  auto stream = run(service_->changes());
  settle();
  EXPECT_EQ(source_->liveRegistrations(), 1u);
  stream.reset();
  source_->publish(Evidence::archived(thread("t")));  // finds no observer left
  settle();
  EXPECT_EQ(source_->liveRegistrations(), 0u);

  const auto again = run(service_->changes());
  settle();
  EXPECT_EQ(source_->liveRegistrations(), 1u);
  EXPECT_EQ(source_->streams.size(), 2u);
}

TEST_F(ConversationHistoryListChangesTest, FollowedForGoneThreadsItRecordsDeletionsAndArchivesWithoutObservers) {
  const auto goneThreads = std::make_shared<ConversationHistoryDeletedThreads>();
  const auto service = std::make_shared<ConversationHistoryListChanges>(
      context_.get_executor(), source_,
      ConversationHistoryWorkspaceResolver::available(std::make_shared<FileSystemConversationHistoryWorkspaceResolver>(root())),
      goneThreads);
  run(service->followForGoneThreads());
  settle();
  source_->publish(started("new", root() / "com.example.Editor" / "ws"));
  source_->publish(Evidence::deleted(thread("deleted")));
  source_->publish(Evidence::archived(thread("archived")));
  source_->publish(Evidence::archived(thread("restored")));
  source_->publish(Evidence::unarchived(thread("restored")));
  source_->publish(Evidence::statusChanged(thread("running"), ConversationHistoryThreadStatus::idle()));
  settle();

  // An observer that comes and goes leaves the following in place.
  auto observer = run(service->changes());
  observer.reset();
  source_->publish(Evidence::deleted(thread("late")));
  settle();

  struct Case {
    const char* thread;
    bool gone;
  };
  for (const Case& c : {Case{"new", false}, Case{"deleted", true}, Case{"archived", true}, Case{"restored", false},
                        Case{"running", false}, Case{"unknown", false}, Case{"late", true}}) {
    const ThreadID id = thread(c.thread);
    EXPECT_EQ(goneThreads->goneThreads(std::span(&id, 1)).contains(id), c.gone) << c.thread;
  }
  EXPECT_EQ(source_->liveRegistrations(), 1u);
  context_.stop();
}

TEST(ConversationHistoryListChangesWithoutRuntime, StreamsNeverYield) {
  boost::asio::io_context context;
  const auto service = std::make_shared<ConversationHistoryListChanges>(
      context.get_executor(), nullptr,
      ConversationHistoryWorkspaceResolver::unavailable(ConversationHistoryWorkspaceResolutionFailure::directoryReadFailed(5)));
  auto future = boost::asio::co_spawn(context, service->changes(), boost::asio::use_future);
  context.run();
  const auto stream = future.get();
  auto next = boost::asio::co_spawn(context, stream->next(), boost::asio::use_future);
  context.restart();
  context.poll();
  EXPECT_NE(next.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  context.stop();
}

}  // namespace
}  // namespace wayfern
