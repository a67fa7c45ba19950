// The companion side of a first message as the coordinator meets it: the retry of a binding the store
// refused and the registry repair. The coordinator runs on the real bus, whose child is the stand-in
// runtime, with the companion side scripted in this process (it has no process of its own), so that
// its steps can refuse or be held while callers arrive.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/first_message/coordinator/conversation_first_message_coordinator.hpp"
#include "app/conversation/first_message/testing/recording_lease_release.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern::first_message_registry_repair_tests {
namespace {

using namespace std::chrono_literals;
using CoordinatorCase = ConversationFirstMessageCoordinatorFailure::Case;
using Outcome = FirstMessageBindingSwitchOutcome;

// An unbound activation whose binding store refuses the first `storeRefusals` writes and whose registry
// then refuses; every later registry step waits for `release`.
class HeldRegistry final : public FirstMessageCompanionAssociation {
 public:
  boost::asio::awaitable<std::expected<std::optional<FirstMessageThreadBinding>, FirstMessageCompanionRefusal>>
  currentThreadAssociation() override {
    co_return std::optional<FirstMessageThreadBinding>{};
  }
  boost::asio::awaitable<Outcome> switchBinding(FirstMessageAssociationPlan plan) override {
    plans.push_back(plan);
    if (holdStore) co_await release.wait();
    if (storeRefusals > 0) {
      --storeRefusals;
      co_return Outcome{Outcome::PersistenceFailed{{"persistence", "the disk is full"}}};
    }
    const FirstMessageThreadBinding written{plan.bindingID, 0, plan.threadID};
    co_return Outcome{Outcome::RegistryFailed{written, written, {"invalidTransition", "the claim is still reserved"}}};
  }
  boost::asio::awaitable<Outcome> associateInRegistry(FirstMessageAssociationPlan, FirstMessageThreadBinding binding,
                                                      FirstMessageThreadBinding) override {
    ++registryCalls;
    co_await release.wait();
    co_return Outcome{Outcome::Succeeded{binding}};
  }

  int storeRefusals = 0;
  bool holdStore = false;  // the store's write waits for `release` too
  std::vector<FirstMessageAssociationPlan> plans;  // strand only
  std::atomic<int> registryCalls = 0;
  foundation::SharedOutcome<bool> release;
};

class FirstMessageRegistryRepairTest : public wayfern::testing::RunningBusFixture {
 protected:
  FirstMessageRegistryRepairTest() {
    compose(R"({"rules": [{"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge": {"thread": {"id": "thread-1"}, "cwd": ")" +
            workspace().string() + R"("}}]}]})");
    start();
    responses_ = openChannel(AgentRuntimeDeliveryScope::runtime());
    coordinator_ = std::make_shared<ConversationFirstMessageCoordinator>(
        io_.get_executor(), ConversationFirstMessageCoordinator::Dependencies{
                                .workspacePreparation = ConversationWorkspacePreparation::ready(io_.get_executor(), workspace()),
                                .adoptionLeases = leases_,
                                .companion = companion_,
                            });
  }
  void SetUp() override {
    const auto refused = startFirstMessage();
    ASSERT_FALSE(refused);
    ASSERT_EQ(refused.error().kind, CoordinatorCase::activationAssociationAfterBindingPersisted);
  }
  ~FirstMessageRegistryRepairTest() override { stopBus(); }

  std::filesystem::path workspace() const { return directory_.path() / "Workspaces" / "repair"; }
  ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt> startFirstMessage() {
    return await(coordinator_->start(testing::jsonValue("{}"), bus_, responses_->id(), clock_.continuousNow() + 30s));
  }
  // Spawned work must give a default-constructible value.
  std::future<std::optional<ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt>>> startInBackground() {
    auto started = [](boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt>> starting)
        -> boost::asio::awaitable<std::optional<ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt>>> {
      co_return co_await std::move(starting);
    };
    return launch(started(coordinator_->start(testing::jsonValue("{}"), bus_, responses_->id(), clock_.continuousNow() + 30s)));
  }
  std::future<std::optional<ConversationFirstMessageCoordinator::Result<void>>> repairInBackground() {
    auto repair = [](boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<void>> repairing)
        -> boost::asio::awaitable<std::optional<ConversationFirstMessageCoordinator::Result<void>>> {
      co_return co_await std::move(repairing);
    };
    return launch(repair(coordinator_->repairRegistryAssociation()));
  }
  void awaitRegistryCalls(int count) const {
    (void)foundation::testing::eventually([&] { return companion_->registryCalls >= count; });
    ASSERT_EQ(companion_->registryCalls, count);
  }

  AgentRuntimeBus::Channel responses_;
  std::shared_ptr<wayfern::testing::RecordingLeaseRelease> leases_ = std::make_shared<wayfern::testing::RecordingLeaseRelease>();
  std::shared_ptr<HeldRegistry> companion_ = std::make_shared<HeldRegistry>();
  std::shared_ptr<ConversationFirstMessageCoordinator> coordinator_;
};

class FirstMessageBindingRetryTest : public FirstMessageRegistryRepairTest {
 protected:
  void SetUp() override { companion_->storeRefusals = 1; }
};

TEST_F(FirstMessageBindingRetryTest, TheRetryOfABindingTheStoreRefusedWritesTheSamePlan) {
  const auto refused = startFirstMessage();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, CoordinatorCase::bindingCommitAfterThreadCreated);
  EXPECT_EQ(refused.error().companionRefusal, (FirstMessageCompanionRefusal{"persistence", "the disk is full"}));
  const auto again = startFirstMessage();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, CoordinatorCase::activationAssociationAfterBindingPersisted);
  EXPECT_EQ(again.error().bindingID, companion_->plans.at(0).bindingID.text());
  ASSERT_EQ(companion_->plans.size(), 2u);
  EXPECT_EQ(companion_->plans[1], companion_->plans[0]) << "the same binding id and time, not a second binding";
  EXPECT_EQ(companion_->plans[0].threadID.rawValue(), "thread-1");
  EXPECT_EQ(companion_->plans[0].expected, std::nullopt) << "the activation showed no thread";
  EXPECT_EQ(std::ranges::count(standInRequestMethods(), std::string("thread/start")), 1);
}

TEST_F(FirstMessageBindingRetryTest, AbandoningWhileTheStoreWritesEndsTheStartAndGivesTheLeaseBackOnce) {
  companion_->storeRefusals = 0;
  companion_->holdStore = true;
  auto started = startInBackground();
  ASSERT_TRUE(foundation::testing::eventually([&] { return await(coordinator_->pendingThread()) != std::nullopt; }));
  EXPECT_TRUE(await(coordinator_->abandon(bus_)));
  companion_->release.resolve(true);
  const auto ended = *collect(started);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().kind, CoordinatorCase::coordinatorAbandonedAfterThreadCreated);
  EXPECT_EQ(ended.error().threadID, "thread-1");
  EXPECT_EQ(leases_->released(), std::vector<std::string>{"thread-1"}) << "by abandon, once";
  EXPECT_EQ(await(coordinator_->pendingThread()), std::nullopt);
}

TEST_F(FirstMessageRegistryRepairTest, CallersThatComeWhileARepairRunsShareItAndTheNextStartOnlyHandsOutTheReceipt) {
  auto first = repairInBackground();
  awaitRegistryCalls(1);
  auto second = repairInBackground();
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout) << "the second caller waits for the running repair";
  companion_->release.resolve(true);
  EXPECT_TRUE(*collect(first));
  EXPECT_TRUE(*collect(second));
  EXPECT_EQ(companion_->registryCalls, 1) << "one registry call for both";

  const auto receipt = startFirstMessage();
  ASSERT_TRUE(receipt) << foundation::caseName(receipt.error().kind);
  ASSERT_TRUE(receipt->binding);
  EXPECT_EQ(receipt->binding->threadID.rawValue(), "thread-1");
  EXPECT_EQ(companion_->registryCalls, 1) << "the repaired association is not made again";
  EXPECT_EQ(std::ranges::count(standInRequestMethods(), std::string("thread/start")), 1);
}

TEST_F(FirstMessageRegistryRepairTest, AStartThatComesWhileARepairRunsWaitsForItAndFinishes) {
  auto repair = repairInBackground();
  awaitRegistryCalls(1);
  auto started = startInBackground();
  EXPECT_EQ(started.wait_for(50ms), std::future_status::timeout);
  companion_->release.resolve(true);
  EXPECT_TRUE(*collect(repair));
  const auto receipt = *collect(started);
  ASSERT_TRUE(receipt) << foundation::caseName(receipt.error().kind);
  EXPECT_TRUE(receipt->binding);
  EXPECT_EQ(companion_->registryCalls, 1);
}

TEST_F(FirstMessageRegistryRepairTest, AbandoningWhileTheRepairWaitsEndsItAsAbandonedAfterTheThread) {
  auto repair = repairInBackground();
  awaitRegistryCalls(1);
  EXPECT_TRUE(await(coordinator_->abandon(bus_)));
  EXPECT_EQ(leases_->released(), std::vector<std::string>{"thread-1"}) << "abandon gives the lease back";
  companion_->release.resolve(true);
  const auto repaired = *collect(repair);
  ASSERT_FALSE(repaired);
  EXPECT_EQ(repaired.error().kind, CoordinatorCase::coordinatorAbandonedAfterThreadCreated);
  EXPECT_EQ(repaired.error().threadID, "thread-1");
  const auto again = await(coordinator_->repairRegistryAssociation());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, CoordinatorCase::coordinatorAbandoned);
}

}  // namespace
}  // namespace wayfern::first_message_registry_repair_tests
