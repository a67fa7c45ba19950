// The memory settings handle against the stand-in runtime through the real bus, over real pipes: the
// stand-in keeps the layered configuration the handle reads and writes.
#include "app/agent_tools/extensions/memory/agent_memory_settings_handle.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "app/agent_runtime/bus/testing/agent_runtime_bus_route_access.hpp"
#include "app/agent_runtime/bus/testing/main_context_bus_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern::testing {
namespace {

using foundation::testing::kWaitLimit;
using Phase = AgentMemorySettingsPhase;
using MemoryCase = AgentMemorySettingsFailure::Case;

class MemorySettingsHandleTest : public MainContextBusFixture {
 protected:
  void startWith(std::string_view scenario) {
    compose(scenario);
    identity_ = start();
    handle_ = makeHandle(AgentRuntimeService(bus_), home());
  }

  std::shared_ptr<AgentMemorySettingsHandle> makeHandle(AgentRuntimeService runtime,
                                                        std::optional<std::filesystem::path> vadedHome) {
    return AgentMemorySettingsHandle::create(
        {.mainExecutor = main_.get_executor(),
         .runtime = std::move(runtime),
         .vadedHomeURL = std::move(vadedHome),
         .clock = &clock_,
         .blocking = &blocking_,
         .reportFailure = [this](const AgentMemorySettingsFailure& failure, std::string_view operation) {
           reported_.push_back(std::string(operation) + " " + failure.diagnosticCode());
         },
         .reportInstructionsFailure = {}});
  }

  // Runs the handle's main thread (this thread) until `condition` holds (false when it never does).
  bool runUntil(const std::function<bool()>& condition) {
    return foundation::testing::runIoContextUntil(main_, condition, kWaitLimit);
  }
  void runFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    runUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }
  std::future<void> begin(boost::asio::awaitable<void> operation) {
    return boost::asio::co_spawn(main_, std::move(operation), boost::asio::use_future);
  }
  void finish(std::future<void>& pending) {
    ASSERT_TRUE(runUntil([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
        << "the handle's operation did not end";
    pending.get();
  }
  void runOnMain(boost::asio::awaitable<void> operation) {
    auto pending = begin(std::move(operation));
    finish(pending);
  }

  std::string userConfigFile() const { return (home() / "config.toml").string(); }
  int configReads() const {
    int reads = 0;
    for (const auto& method : standInRequestMethods()) reads += method == "config/read" ? 1 : 0;
    return reads;
  }

  std::optional<VadedAppServerProcessIdentity> identity_;
  std::shared_ptr<AgentMemorySettingsHandle> handle_;
  std::vector<std::string> reported_;
};

TEST_F(MemorySettingsHandleTest, ReadsWritesAndVerifiesBothSettings) {
  startWith(R"({"configuration": {}})");
  runOnMain(handle_->refresh());
  ASSERT_EQ(handle_->phase(), Phase::ready());
  EXPECT_EQ(handle_->snapshot(), (AgentMemorySettingsSnapshot{true, true, userConfigFile(), "stand-in-v1"}));

  runOnMain(handle_->setMemoriesEnabled(false));
  EXPECT_EQ(handle_->operationFailure(), std::nullopt);
  EXPECT_EQ(handle_->snapshot(), (AgentMemorySettingsSnapshot{false, true, userConfigFile(), "stand-in-v2"}));
  EXPECT_TRUE(standInReceived(
      R"("method":"config/batchWrite","params":{"edits":[{"keyPath":"features.memories","mergeStrategy":"replace","value":false}],"expectedVersion":"stand-in-v1","filePath":")" +
      userConfigFile() + R"(","reloadUserConfig":true})"));

  runOnMain(handle_->setAllowsExternalContext(false));
  EXPECT_EQ(handle_->operationFailure(), std::nullopt);
  EXPECT_EQ(handle_->snapshot(), (AgentMemorySettingsSnapshot{false, false, userConfigFile(), "stand-in-v3"}));
  EXPECT_TRUE(standInReceived(R"({"keyPath":"memories.disable_on_external_context","mergeStrategy":"replace","value":true})"));
  EXPECT_EQ(handle_->pendingOperation(), std::nullopt);
  EXPECT_TRUE(reported_.empty()) << reported_.front();
}

TEST_F(MemorySettingsHandleTest, AWriteTheRuntimeDoesNotApplyOrOverridesIsFoundByTheReadAfterIt) {
  startWith(R"({"configuration": {"unappliedKeyPaths": ["features.memories"],
                                  "overrides": {"memories": {"disable_on_external_context": false}}}})");
  runOnMain(handle_->refresh());
  runOnMain(handle_->setMemoriesEnabled(false));
  EXPECT_EQ(handle_->operationFailure(), AgentMemorySettingsFailure::effectiveValueMismatch());
  EXPECT_EQ(handle_->phase(), Phase::ready());
  EXPECT_TRUE(handle_->snapshot()->isEnabled);

  const int readsBefore = configReads();
  runOnMain(handle_->setAllowsExternalContext(false));
  EXPECT_EQ(handle_->operationFailure(), AgentMemorySettingsFailure::writeOverridden());
  EXPECT_EQ(handle_->phase(), Phase::ready());
  EXPECT_TRUE(handle_->snapshot()->allowsExternalContext);
  // The read after the write, then the recovery's.
  EXPECT_EQ(configReads(), readsBefore + 2);
  EXPECT_EQ(reported_, (std::vector<std::string>{
                           "mutate(operation:key:wireValue:expectedEffectiveValue:effectiveValue:) effectiveValueMismatch",
                           "mutate(operation:key:wireValue:expectedEffectiveValue:effectiveValue:) writeOverridden"}));
}

TEST_F(MemorySettingsHandleTest, AWriteOnAStaleVersionIsRefusedAndTheNewVersionReadBack) {
  startWith(R"({"configuration": {}})");
  runOnMain(handle_->refresh());
  // Another writer changes the user layer after the handle read it.
  const auto other = openChannel(AgentRuntimeDeliveryScope::runtime());
  ASSERT_TRUE(await(bus_->executeCommand(
      AgentRuntimeMethod::configBatchWrite,
      foundation::readJson(R"({"edits":[{"keyPath":"model","value":"m","mergeStrategy":"replace"}],"filePath":")" +
                           userConfigFile() + R"(","expectedVersion":"stand-in-v1","reloadUserConfig":true})")
          .value(),
      other->id(), std::nullopt, deadlineIn(30s), std::nullopt)));

  runOnMain(handle_->setMemoriesEnabled(false));
  ASSERT_TRUE(handle_->operationFailure().has_value());
  EXPECT_EQ(handle_->operationFailure()->kind(), MemoryCase::runtime);
  EXPECT_EQ(std::get<AgentRuntimeBusFailure>(handle_->operationFailure()->payload()).kind(),
            AgentRuntimeBusFailure::Case::serverError);
  // Recovered: the next change names the version the other writer left.
  EXPECT_EQ(handle_->phase(), Phase::ready());
  EXPECT_EQ(handle_->snapshot(), (AgentMemorySettingsSnapshot{true, true, userConfigFile(), "stand-in-v2"}));
  runOnMain(handle_->setMemoriesEnabled(false));
  EXPECT_EQ(handle_->operationFailure(), std::nullopt);
  EXPECT_FALSE(handle_->snapshot()->isEnabled);
}

TEST_F(MemorySettingsHandleTest, AResetWhoseAnswerIsLostStaysVisibleUntilOneSucceeds) {
  startWith(R"({"configuration": {}, "rules": [
    {"on": "request", "method": "memory/reset", "times": 1, "do": [{"op": "drop"}]},
    {"on": "request", "method": "memory/reset", "times": 1, "do": [{"op": "respond", "result": {"ok": true}}]}]})");
  runOnMain(handle_->refresh());

  auto lost = begin(handle_->resetMemories());
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"memory/reset","params":{})") == 1; }));
  EXPECT_EQ(handle_->pendingOperation(), AgentMemorySettingsOperation::reset);
  awaitSleepersDueWithin(1, 31s);
  clock_.advance(31s);
  finish(lost);
  ASSERT_TRUE(handle_->resetFailure().has_value());
  EXPECT_TRUE(handle_->resetFailure()->isResetFailure());
  const auto outcomeUnknown = *handle_->resetFailure();
  EXPECT_FALSE(handle_->didResetMemories());

  // A second failure does not hide the first, whose reset may have happened.
  runOnMain(handle_->resetMemories());
  EXPECT_EQ(handle_->resetFailure(), outcomeUnknown);

  runOnMain(handle_->resetMemories());
  EXPECT_EQ(handle_->resetFailure(), std::nullopt);
  EXPECT_TRUE(handle_->didResetMemories());
  EXPECT_EQ(handle_->operationFailure(), std::nullopt);
  ASSERT_EQ(reported_.size(), 2U);
  EXPECT_EQ(reported_.back(), "resetMemories() ResetResponseInvalid");
}

TEST_F(MemorySettingsHandleTest, ChangesWaitForAReadAndRefreshesAskedForMeanwhileRunOnce) {
  startWith(R"({"configuration": {}, "rules": [
    {"on": "request", "method": "config/read", "times": 1, "do": [{"op": "hold", "label": "read"}]},
    {"on": "request", "method": "config/batchWrite", "times": 1, "do": [{"op": "release", "label": "read"}]}]})");
  runOnMain(handle_->resetMemories());
  EXPECT_EQ(handle_->operationFailure(), AgentMemorySettingsFailure::mutationUnavailable());
  EXPECT_EQ(handle_->resetFailure(), std::nullopt);

  auto first = begin(handle_->refresh());
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"config/read")") == 1; }));
  EXPECT_EQ(handle_->phase(), Phase::loading());
  for (int again = 0; again < 3; ++again) runOnMain(handle_->refresh());
  runOnMain(handle_->setMemoriesEnabled(false));
  EXPECT_EQ(handle_->operationFailure(), AgentMemorySettingsFailure::mutationUnavailable());
  // A write of another client releases the held read.
  const auto other = openChannel(AgentRuntimeDeliveryScope::runtime());
  (void)await(bus_->executeCommand(AgentRuntimeMethod::configBatchWrite, foundation::readJson(R"({"edits":[]})").value(),
                                   other->id(), std::nullopt, deadlineIn(30s), std::nullopt));
  finish(first);
  ASSERT_TRUE(runUntil([&] { return configReads() == 2 && handle_->phase() == Phase::ready(); }));
  runFor(std::chrono::milliseconds(200));
  EXPECT_EQ(configReads(), 2);
}

TEST_F(MemorySettingsHandleTest, ARefreshAskedForDuringAChangeRunsAfterIt) {
  startWith(R"({"configuration": {}, "rules": [
    {"on": "request", "method": "config/batchWrite", "times": 1, "do": [{"op": "hold", "label": "write"}]},
    {"on": "request", "method": "memory/reset", "do": [{"op": "release", "label": "write"}]}]})");
  runOnMain(handle_->refresh());
  auto write = begin(handle_->setMemoriesEnabled(false));
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"config/batchWrite")") == 1; }));
  runOnMain(handle_->refresh());
  EXPECT_EQ(configReads(), 1);
  EXPECT_EQ(handle_->pendingOperation(), AgentMemorySettingsOperation::enabled);
  // Another client's request has the held write answered, with an answer that is no write status.
  const auto other = openChannel(AgentRuntimeDeliveryScope::runtime());
  (void)await(bus_->executeCommand(AgentRuntimeMethod::memoryReset, VadedJSONObject{}, other->id(), std::nullopt,
                                   deadlineIn(30s), std::nullopt));
  finish(write);
  EXPECT_EQ(handle_->pendingOperation(), std::nullopt);
  // The recovery's read, then the refresh asked for meanwhile, which clears the change's failure.
  ASSERT_TRUE(runUntil([&] { return configReads() == 3 && handle_->phase() == Phase::ready(); }));
  EXPECT_EQ(handle_->operationFailure(), std::nullopt);
  EXPECT_EQ(reported_, std::vector<std::string>{
                           "mutate(operation:key:wireValue:expectedEffectiveValue:effectiveValue:) ConfigWriteResponseInvalid"});
}

TEST_F(MemorySettingsHandleTest, WithoutRuntimeOrHomeEveryRefreshFailsBeforeSending) {
  startWith(R"({"configuration": {}})");
  const auto unavailable = makeHandle(AgentRuntimeService(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()), home());
  runOnMain(unavailable->refresh());
  EXPECT_EQ(unavailable->phase().failure->kind(), MemoryCase::runtimeUnavailable);
  const auto homeless = makeHandle(AgentRuntimeService(bus_), std::nullopt);
  runOnMain(homeless->refresh());
  EXPECT_EQ(homeless->phase(), Phase::failed(AgentMemorySettingsFailure::vadedHomeUnavailable()));
  EXPECT_EQ(configReads(), 0);
}

TEST_F(MemorySettingsHandleTest, ARuntimeThatDiesDuringAWriteIsFollowedByANewChannelAfterTheRestart) {
  startWith(R"({"configuration": {}, "rules": [
    {"on": "request", "method": "config/batchWrite", "times": 1, "do": [{"op": "hold"}]}]})");
  runOnMain(handle_->refresh());
  auto write = begin(handle_->setMemoriesEnabled(false));
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"config/batchWrite")") == 1; }));
  ASSERT_EQ(::kill(identity_->processIdentifier, SIGKILL), 0);
  finish(write);
  ASSERT_TRUE(handle_->operationFailure().has_value());
  EXPECT_EQ(handle_->operationFailure()->kind(), MemoryCase::runtime);
  ASSERT_TRUE(runUntil([&] { return handle_->phase().kind == Phase::Kind::failed; }));

  // The shell starts the runtime again, which holds nothing this time; the next refresh opens a channel
  // of the new generation.
  (void)await(bus_->stop(AgentRuntimeWorkAvailability::starting()));
  writeTestFile(standInFile("scenario.json"), R"({"configuration": {}})");
  identity_ = start();
  runOnMain(handle_->refresh());
  EXPECT_EQ(handle_->phase(), Phase::ready());
  EXPECT_EQ(handle_->operationFailure(), std::nullopt);
  EXPECT_TRUE(handle_->snapshot()->isEnabled);
  runOnMain(handle_->setMemoriesEnabled(false));
  EXPECT_EQ(handle_->operationFailure(), std::nullopt);
  EXPECT_FALSE(handle_->snapshot()->isEnabled);
}

TEST_F(MemorySettingsHandleTest, AChannelEndedByTheRuntimesStopFailsThePhaseUntilTheNextRefresh) {
  startWith(R"({"configuration": {}})");
  runOnMain(handle_->refresh());
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::starting())));
  ASSERT_TRUE(runUntil([&] { return handle_->phase().kind == Phase::Kind::failed; }));
  EXPECT_EQ(handle_->phase().failure->kind(), MemoryCase::delivery);
  EXPECT_EQ(handle_->operationFailure(), handle_->phase().failure);
  EXPECT_TRUE(handle_->snapshot().has_value());
  EXPECT_TRUE(reported_.empty());
  identity_ = start();
  runOnMain(handle_->refresh());
  EXPECT_EQ(handle_->phase(), Phase::ready());
}

// The handle's channel lives as long as the handle: one that goes while its channel waits for
// deliveries has the bus forget that channel.
TEST_F(MemorySettingsHandleTest, AHandleThatGoesClosesItsChannelWithTheBus) {
  startWith(R"({"configuration": {}})");
  const auto channels = [this] { return await(AgentRuntimeBusRouteAccess::runtimeChannelCount(bus_)); };
  const auto before = channels();
  runOnMain(handle_->refresh());
  ASSERT_EQ(channels(), before + 1);
  handle_.reset();
  EXPECT_TRUE(runUntil([&] { return channels() == before; })) << "the bus still holds the channel of a handle gone";
}

}  // namespace
}  // namespace wayfern::testing
