// The coordinator against the real bus, whose child is the stand-in runtime over real pipes.
#include "app/conversation/first_message/coordinator/conversation_first_message_coordinator.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/first_message/testing/recording_lease_release.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using CoordinatorCase = ConversationFirstMessageCoordinatorFailure::Case;
using testing::jsonValue;

TEST(FirstMessageThreadParams, WorkspaceMembersReplaceThePagesAndOtherValuesPassUnchanged) {
  const auto completed = ConversationFirstMessageCoordinator::threadStartParametersWithWorkspace(
      jsonValue(R"({"cwd": "/page", "runtimeWorkspaceRoots": [], "allowProviderModelFallback": true, "model": "m"})"),
      "/work/space");
  EXPECT_EQ(completed, jsonValue(R"({"cwd": "/work/space", "runtimeWorkspaceRoots": ["/work/space"],
                                     "allowProviderModelFallback": false, "model": "m"})"));
  EXPECT_EQ(ConversationFirstMessageCoordinator::threadStartParametersWithWorkspace(jsonValue("[1]"), "/w"), jsonValue("[1]"));
}

TEST(FirstMessageThreadParams, TheThreadMustBePlacedInTheWorkspaceByItsStandardPath) {
  const auto threadID = ThreadID::initValidatingAppServerValue("thread-1").value();
  struct Case {
    const char* response;
    std::optional<CoordinatorCase> failure;
  };
  const Case cases[] = {
      {R"({"cwd": "/work/space"})", std::nullopt},
      {R"({"cwd": "/work/space/"})", CoordinatorCase::threadWorkspaceInvalid},
      {R"({"cwd": "/work/./space"})", CoordinatorCase::threadWorkspaceInvalid},
      {R"({"cwd": "/work/x/../space"})", CoordinatorCase::threadWorkspaceInvalid},
      {R"({"cwd": "/work//space"})", CoordinatorCase::threadWorkspaceInvalid},
      {R"({"cwd": "work/space"})", CoordinatorCase::threadWorkspaceInvalid},
      {R"({"cwd": 7})", CoordinatorCase::threadWorkspaceInvalid},
      {R"({"cwd": "/work/other"})", CoordinatorCase::threadWorkspaceMismatch},
      {R"({"thread": {"cwd": "/work/space"}})", CoordinatorCase::threadWorkspaceMissing},
      {R"(["/work/space"])", CoordinatorCase::threadWorkspaceMissing},
  };
  for (const auto& example : cases) {
    const auto checked = ConversationFirstMessageCoordinator::checkThreadWorkspace(jsonValue(example.response), threadID,
                                                                                   "/work/space");
    if (!example.failure) {
      EXPECT_TRUE(checked) << example.response;
      continue;
    }
    ASSERT_FALSE(checked) << example.response;
    EXPECT_EQ(checked.error().kind, *example.failure) << example.response;
    EXPECT_EQ(checked.error().threadID, "thread-1");
  }
}

class FirstMessageCoordinatorTest : public testing::RunningBusFixture {
 protected:
  std::filesystem::path workspace() const { return directory_.path() / "Workspaces" / "conversation"; }

  // The stand-in answers "thread/start" with thread-1 placed in `cwd` unless `rules` come first.
  void composeAnswering(const std::string& cwd, const std::string& rules = "",
                        std::shared_ptr<ConversationModelServiceStore> modelServices = nullptr) {
    const std::string answer = R"({"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge": {"thread": {"id": "thread-1"}, "cwd": ")" + cwd + R"("}}]})";
    compose(R"({"rules": [)" + rules + (rules.empty() ? "" : ", ") + answer + "]}",
            [modelServices](AgentRuntimeBus::Dependencies& dependencies) {
              dependencies.conversationShares.conversationModelServices = modelServices;
            });
    start();
    responses_ = openChannel(AgentRuntimeDeliveryScope::runtime());
    makeCoordinator(ConversationWorkspacePreparation::ready(io_.get_executor(), workspace()), modelServices);
  }

  void makeCoordinator(std::shared_ptr<ConversationWorkspacePreparation> preparation,
                       std::shared_ptr<ConversationModelServiceStore> modelServices = nullptr) {
    coordinator_ = std::make_shared<ConversationFirstMessageCoordinator>(
        io_.get_executor(), ConversationFirstMessageCoordinator::Dependencies{std::move(preparation), leases_, modelServices});
  }

  ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt> startFirstMessage() {
    return await(coordinator_->start(jsonValue(R"({"threadSource": "user", "cwd": "/page"})"), bus_, responses_->id(),
                                     clock_.continuousNow() + 30s));
  }

  // The start under way; the test collects it later.
  std::future<std::optional<ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt>>> startInBackground() {
    // Spawned work must give a default-constructible value.
    auto started = [](boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt>> start)
        -> boost::asio::awaitable<std::optional<ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt>>> {
      co_return co_await std::move(start);
    };
    return launch(started(coordinator_->start(jsonValue("{}"), bus_, responses_->id(), clock_.continuousNow() + 30s)));
  }

  int threadStartsReceived() const {
    const auto methods = standInRequestMethods();
    return static_cast<int>(std::ranges::count(methods, std::string("thread/start")));
  }

  std::vector<std::string> standInRequestMethods() const {
    std::vector<std::string> methods;
    const auto received = foundation::testing::readTestFile(standInFile("received.jsonl"));
    for (std::size_t start = 0, end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
      const auto line = foundation::readJson(std::string_view(received).substr(start, end - start));
      if (!line || !line->find("id")) continue;
      if (const auto* method = line->findString("method")) methods.push_back(*method);
    }
    return methods;
  }

  bool standInReceived(std::string_view method) const {
    // The stand-in is another process: its file is polled.
    return foundation::testing::eventually(
        [&] { return std::ranges::count(standInRequestMethods(), std::string(method)) > 0; });
  }

  AgentRuntimeBus::Channel responses_;
  std::shared_ptr<testing::RecordingLeaseRelease> leases_ = std::make_shared<testing::RecordingLeaseRelease>();
  std::shared_ptr<ConversationFirstMessageCoordinator> coordinator_;
};

TEST_F(FirstMessageCoordinatorTest, StartsTheThreadInTheWorkspaceAndHandsItOutHeldForTheConversation) {
  composeAnswering(workspace().string());
  auto receipt = startFirstMessage();
  ASSERT_TRUE(receipt) << foundation::caseName(receipt.error().kind);
  EXPECT_EQ(receipt->threadID.rawValue(), "thread-1");
  EXPECT_EQ(receipt->workspaceURL, workspace());
  const auto* sent = receipt->threadStartResponse.find("params");
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent->findString("cwd"), workspace().string());
  EXPECT_EQ(*sent->find("runtimeWorkspaceRoots"), VadedJSONValue(VadedJSONArray{workspace().string()}));
  EXPECT_EQ(*sent->find("allowProviderModelFallback"), VadedJSONValue(false));
  EXPECT_EQ(await(bus_->threadRouteSnapshot(receipt->threadID)).adoptionLeaseCount, 1) << "the conversation adopts it";
  EXPECT_TRUE(leases_->released().empty());
  EXPECT_EQ(await(coordinator_->pendingThread()), std::nullopt);
}

TEST_F(FirstMessageCoordinatorTest, AThreadPlacedElsewhereIsGivenBackAndNothingStaysPending) {
  composeAnswering("/somewhere/else");
  auto refused = startFirstMessage();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, CoordinatorCase::threadWorkspaceMismatch);
  EXPECT_EQ(leases_->released(), std::vector<std::string>{"thread-1"});
  EXPECT_EQ(await(coordinator_->pendingThread()), std::nullopt);
}

TEST_F(FirstMessageCoordinatorTest, AbandonedWhileTheThreadStartsTheStartReleasesTheLeaseOnce) {
  composeAnswering(workspace().string(), R"({"on": "request", "method": "thread/start", "times": 1, "do": [{"op": "hold", "label": "start"}]},
    {"on": "request", "method": "config/read", "do": [{"op": "release", "label": "start", "merge": {"thread": {"id": "thread-1"}, "cwd": ")" +
                                                         workspace().string() + R"("}}]})");
  auto pending = startInBackground();
  ASSERT_TRUE(standInReceived("thread/start"));
  EXPECT_TRUE(await(coordinator_->abandon(bus_))) << "the thread on its way lives in the workspace";
  (void)await(bus_->readConfig(responses_->id(), clock_.continuousNow() + 30s));
  auto abandoned = *collect(pending);
  ASSERT_FALSE(abandoned);
  EXPECT_EQ(abandoned.error().kind, CoordinatorCase::coordinatorAbandonedAfterThreadCreated);
  EXPECT_EQ(abandoned.error().threadID, "thread-1");
  EXPECT_EQ(leases_->released(), std::vector<std::string>{"thread-1"});
  EXPECT_EQ(startFirstMessage().error().kind, CoordinatorCase::coordinatorAbandoned);
  EXPECT_TRUE(await(coordinator_->prewarm(jsonValue("{}"), bus_))) << "an abandoned coordinator prewarms nothing";
}

TEST_F(FirstMessageCoordinatorTest, AbandonedWhileItsWorkspaceIsMadeTheStartMakesNoThread) {
  composeAnswering(workspace().string());
  // The making waits behind a held call until the coordinator was abandoned.
  foundation::BlockingExecutor making{1};
  std::promise<void> hold;
  making.post([held = hold.get_future().share()] { held.wait(); });
  makeCoordinator(ConversationWorkspacePreparation::pending(
      io_.get_executor(),
      {std::make_shared<AgentWorkspaceProvisioner>(directory_.path() / "Workspaces"), "org.example.Editor", {foundation::Uuid::random()}},
      making));
  auto pending = startInBackground();
  const bool threadMayLiveInWorkspace = await(coordinator_->abandon(bus_));
  hold.set_value();
  auto abandoned = *collect(pending);
  EXPECT_FALSE(threadMayLiveInWorkspace);
  ASSERT_FALSE(abandoned);
  EXPECT_EQ(abandoned.error().kind, CoordinatorCase::coordinatorAbandoned);
  EXPECT_EQ(threadStartsReceived(), 0);
  EXPECT_TRUE(leases_->released().empty());
}

TEST_F(FirstMessageCoordinatorTest, AModelServiceNotRecordedIsRecordedByTheRetryWithoutASecondThread) {
  // A file where the store's folder belongs makes its writes fail until it is gone.
  const auto storeDirectory = directory_.path() / "model-services";
  foundation::testing::writeTestFile(storeDirectory, "");
  auto store = ConversationModelServiceStore::create(io_.get_executor(), storeDirectory, blocking_);
  composeAnswering(workspace().string(), "", store);

  auto failed = startFirstMessage();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, CoordinatorCase::runtime);
  EXPECT_EQ(failed.error().busFailure->kind(), AgentRuntimeBusFailure::Case::modelServicePersistenceAfterThreadCreated);
  EXPECT_EQ(await(coordinator_->pendingThread())->rawValue(), "thread-1");
  EXPECT_TRUE(await(coordinator_->prewarm(jsonValue("{}"), bus_))) << "a created thread needs no prewarming";

  std::filesystem::remove(storeDirectory);
  auto receipt = startFirstMessage();
  ASSERT_TRUE(receipt) << foundation::caseName(receipt.error().kind);
  EXPECT_EQ(receipt->threadID.rawValue(), "thread-1");
  EXPECT_EQ(threadStartsReceived(), 1);
  EXPECT_EQ(await(store->load(receipt->threadID)).value(), std::optional<std::string>("corvane"));
  EXPECT_TRUE(leases_->released().empty());

  // Abandoning afterwards has no thread left to give back.
  await(coordinator_->abandon(bus_));
  EXPECT_TRUE(leases_->released().empty());
}

TEST_F(FirstMessageCoordinatorTest, AWorkspaceThatCannotBeMadeStartsNothing) {
  composeAnswering(workspace().string());
  makeCoordinator(ConversationWorkspacePreparation::pending(
      io_.get_executor(), {std::make_shared<AgentWorkspaceProvisioner>(directory_.path() / "Workspaces"), "..", {foundation::Uuid::random()}},
      blocking_));
  auto refused = startFirstMessage();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, CoordinatorCase::workspace);
  EXPECT_EQ(refused.error().workspaceFailure, AgentWorkspaceProvisionerFailure::bundleIdentifierInvalid(".."));
  EXPECT_EQ(await(coordinator_->prewarm(jsonValue("{}"), bus_)).error().kind, CoordinatorCase::workspace);
  EXPECT_EQ(threadStartsReceived(), 0);
}

}  // namespace
}  // namespace wayfern
