#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/agent_runtime/process/testing/app_server_process_fixture.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "app/agent_runtime/process/launch/vaded_session_config_overrides.hpp"
#include "app/agent_runtime/process/model_catalog/macos_corvane_bundled_model_catalog_loader.hpp"
#include "app/agent_runtime/process/model_catalog/macos_vaded_corvane_agent_model_catalog_preparation.hpp"
#include "app/agent_runtime/process/testing/runtime_home_test_support.hpp"
#include "app/agent_runtime/process/testing/runtime_package_test_support.hpp"
#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/file_wait.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::waitForFileContaining;
using foundation::testing::writeTestFile;
using State = VadedAppServerLifecycleState;
using StateCase = State::Case;
using Fields = MacOSVadedAppServerProcessConfiguration::Fields;

using testing::ChildWatch;
using testing::LifecycleStateLog;
using testing::failureOf;
using testing::isAlive;

class MacOSVadedAppServerProcessTest : public testing::AppServerProcessFixture {};

constexpr std::string_view kServerRequestAfterInitialized =
    R"({"rules": [{"on": "notification", "method": "initialized", "do": [
         {"op": "request", "id": "approval-1", "method": "item/approve", "params": {"item": 1}}]}]})";

TEST_F(MacOSVadedAppServerProcessTest, StartsTheRuntimeThroughEveryStateAnswersItAndStopsIt) {
  writeScenario(kServerRequestAfterInitialized);
  create(fields());

  const auto identity = await(process_->start({}));
  ASSERT_TRUE(identity) << identity.error().plainText();
  EXPECT_EQ(identity->runtimeVersion, "0.156.0");
  log_->waitFor(StateCase::ready);
  EXPECT_EQ(log_->kinds(), (std::vector{StateCase::stopped, StateCase::validatingBundle, StateCase::launching,
                                        StateCase::initializing, StateCase::ready}));
  EXPECT_EQ(log_->states()[3], State::initializing(*identity));
  EXPECT_EQ(std::get<State::Ready>(log_->states()[4].payload()).process, *identity);

  // The exact command line and environment, then the handshake lines in order.
  const auto launch = foundation::readJson(readTestFile(standInFile("launch.json"))).value();
  const auto& argv = *launch.find("argv")->ifArray();
  ASSERT_EQ(argv.size(), 62u);  // the program, 28 "-c" pairs, five fixed arguments
  EXPECT_EQ(*argv[1].ifString(), "-c");
  EXPECT_EQ(*argv[2].ifString(), R"(model_provider="corvane")");
  EXPECT_EQ(*argv.back().ifString(), "--strict-config");
  std::vector<std::string> names;
  for (const auto& [name, value] : *launch.find("environment")->ifObject()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"HOME", "LANG", "NO_PROXY", "PATH", "VADED_CODE_MODE_HOST_PATH",
                                             "VADED_HOME", "no_proxy"}));
  EXPECT_TRUE(standInReceived("{\"method\":\"initialized\"}\n"));
  EXPECT_EQ(readTestFile(standInFile("received.jsonl")).find(R"({"id":1,"method":"initialize",)"), 0u);

  // Replies reach the runtime while it is ready; an empty error message is refused.
  auto answered = await(process_->respond(VadedRequestID::string("approval-1"), VadedJSONValue(foundation::JsonObject{})));
  EXPECT_TRUE(answered);
  EXPECT_TRUE(standInReceived(R"("id":"approval-1")"));
  auto refused = await(process_->respondWithError(VadedRequestID::string("approval-1"), -32000, "", std::nullopt));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), VadedClientFailure::protocolFailure(VadedProtocolFailure::invalidEnvelope()));

  EXPECT_FALSE(homeIsFree());
  ASSERT_TRUE(await(process_->stop()));
  log_->waitFor(StateCase::stopped);
  EXPECT_EQ(log_->states().at(5), State::stopping(*identity));
  EXPECT_FALSE(isAlive(identity->processIdentifier));
  EXPECT_TRUE(homeIsFree());
  EXPECT_EQ(await(process_->respond(VadedRequestID::integer(5), VadedJSONValue(foundation::JsonObject{}))).error(),
            VadedClientFailure::notConnected());
}

TEST_F(MacOSVadedAppServerProcessTest, RefusesAStartWhileOneRunsAndStopsWhenNeverStarted) {
  create(fields());
  ASSERT_TRUE(await(process_->stop()));
  ASSERT_TRUE(await(process_->start({})));
  log_->waitFor(StateCase::ready);
  // The stop of a process never started published one state and nothing after it.
  EXPECT_EQ(log_->kinds(), (std::vector{StateCase::stopped, StateCase::stopped, StateCase::validatingBundle,
                                        StateCase::launching, StateCase::initializing, StateCase::ready}));
  const auto published = log_->states().size();
  const auto second = await(process_->start({}));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), VadedAppServerFailure::alreadyRunning());
  EXPECT_EQ(log_->states().size(), published);
  ASSERT_TRUE(await(process_->stop()));
}

// A start waits in its pre-launch preparation until the test lets it go on.
struct PreparationGate {
  std::shared_ptr<foundation::OneShot<bool>> entered = std::make_shared<foundation::OneShot<bool>>();
  std::shared_ptr<foundation::OneShot<bool>> release = std::make_shared<foundation::OneShot<bool>>();

  VadedPrelaunchPreparation preparation() const {
    return [entered = entered, release = release]() -> boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> {
      entered->resume(true);
      co_await release->wait();
      co_return std::expected<void, VadedAppServerFailure>();
    };
  }
};

TEST_F(MacOSVadedAppServerProcessTest, AStopOrACallerGivingUpDuringTheStartMakesItFailAtItsNextCheck) {
  for (const bool stopInstead : {true, false}) {
    SCOPED_TRACE(stopInstead ? "stop" : "caller cancelled");
    PreparationGate gate;
    auto configuration = fields();
    configuration.prelaunchPreparation = gate.preparation();
    create(std::move(configuration));

    boost::asio::cancellation_signal giveUp;
    auto started = launch(process_->start({}), giveUp.slot());
    await(gate.entered->wait());
    std::future<std::expected<void, VadedAppServerFailure>> stopped;
    if (stopInstead) {
      stopped = launch(process_->stop());
    } else {
      boost::asio::post(io_, [&] { giveUp.emit(boost::asio::cancellation_type::terminal); });
    }
    settle();  // the stop waits for the start, or the cancellation has been noted
    gate.release->resume(true);

    ASSERT_EQ(started.wait_for(kWaitLimit), std::future_status::ready);
    const auto outcome = started.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), VadedAppServerFailure::ownedBrowserRuntimeFailed("startupInvalidated"));
    std::vector expected{StateCase::stopped, StateCase::validatingBundle, StateCase::failed};
    if (stopInstead) {
      ASSERT_TRUE(stopped.get());
      expected.push_back(StateCase::stopped);
    }
    log_->waitFor(expected.back());
    EXPECT_EQ(log_->kinds(), expected);
    EXPECT_FALSE(std::filesystem::exists(standInFile("launch.json")));
    EXPECT_TRUE(homeIsFree());
    process_.reset();
    log_ = std::make_shared<LifecycleStateLog>();
  }
}

TEST_F(MacOSVadedAppServerProcessTest, AnEndOfTheRunningRuntimeFailsItFreesTheHomeAndAllowsANewStart) {
  struct Ending {
    std::string name;
    std::string afterReply;  // what the stand-in does once it has the test's reply
    bool killIt = false;
    std::function<bool(const VadedAppServerFailure&)> expected;
  };
  const auto closedOrExited = [](std::int32_t status) {
    return [status](const VadedAppServerFailure& failure) {
      // The child's exit and its closed output race; either may be reported first.
      return failure == VadedAppServerFailure::processExited(status) ||
             failure.kind() == VadedAppServerFailure::Case::clientFailure;
    };
  };
  const std::vector<Ending> endings = {
      {"child exits", R"({"op": "exit", "status": 7})", false, closedOrExited(7)},
      {"child killed", "", true, closedOrExited(SIGKILL)},
      {"client reads garbage", R"({"op": "raw", "line": "not json"})", false,
       [](const VadedAppServerFailure& failure) {
         return failure == VadedAppServerFailure::clientFailure(VadedClientFailure::disconnected(
                               VadedClientDisconnectReason::protocolFailure(VadedProtocolFailure::invalidJSON())));
       }},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    std::string scenario(kServerRequestAfterInitialized);
    if (!ending.afterReply.empty()) {
      scenario = R"({"rules": [{"on": "notification", "method": "initialized", "times": 1, "do": [
                     {"op": "request", "id": "approval-1", "method": "item/approve"}]},
                   {"on": "reply", "do": [)" + ending.afterReply + "]}]}";
    }
    writeScenario(scenario);
    create(fields());
    const auto identity = await(process_->start({}));
    ASSERT_TRUE(identity);
    if (ending.killIt) {
      ::kill(identity->processIdentifier, SIGKILL);
    } else {
      ASSERT_TRUE(await(process_->respond(VadedRequestID::string("approval-1"), VadedJSONValue(foundation::JsonObject{}))));
    }
    const auto failed = log_->waitFor(StateCase::failed);
    EXPECT_TRUE(ending.expected(failureOf(failed))) << failureOf(failed).plainText();
    EXPECT_TRUE(homeIsFree());
    EXPECT_FALSE(isAlive(identity->processIdentifier));

    writeScenario("{}");
    const auto restarted = await(process_->start({}));
    ASSERT_TRUE(restarted) << restarted.error().plainText();
    EXPECT_NE(restarted->instanceID, identity->instanceID);
    ASSERT_TRUE(await(process_->stop()));
    process_.reset();
    log_ = std::make_shared<LifecycleStateLog>();
    std::filesystem::remove_all(home());
  }
}

TEST_F(MacOSVadedAppServerProcessTest, AStartRightAfterTheRuntimeWasKilledWaitsForItsCleanUp) {
  writeScenario("{}");
  create(fields());
  const auto identity = await(process_->start({}));
  ASSERT_TRUE(identity) << identity.error().plainText();
  log_->waitFor(StateCase::ready);
  const ChildWatch child(identity->processIdentifier);

  // Killed, and started again from the io thread before it can take in the child's end: the start
  // comes while the end is still to be handled.
  std::promise<std::future<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>>> issued;
  boost::asio::post(io_, [&] {
    ::kill(identity->processIdentifier, SIGKILL);
    (void)child.endedWithin(kWaitLimit);
    issued.set_value(launch(process_->start({})));
  });
  auto restarting = issued.get_future().get();
  ASSERT_EQ(restarting.wait_for(30s), std::future_status::ready);
  const auto restarted = restarting.get();
  ASSERT_TRUE(restarted) << restarted.error().plainText();
  EXPECT_NE(restarted->instanceID, identity->instanceID);
  EXPECT_FALSE(isAlive(identity->processIdentifier));
  ASSERT_TRUE(await(process_->stop()));
  log_->waitFor(StateCase::stopped);
  // The end was published as a failure before the new run began.
  const auto kinds = log_->kinds();
  ASSERT_GE(kinds.size(), 4u);
  EXPECT_EQ(std::vector(kinds.begin() + 4, kinds.end()),
            (std::vector{StateCase::ready, StateCase::failed, StateCase::validatingBundle, StateCase::launching,
                         StateCase::initializing, StateCase::ready, StateCase::stopping, StateCase::stopped}));
}

TEST_F(MacOSVadedAppServerProcessTest, AStartGivesUpWhenTheCleanUpBeforeItOutlastsItsWait) {
  writeScenario(R"({"rules": [{"on": "notification", "method": "initialized", "do": [{"op": "ignoreSigterm"}]}]})");
  foundation::VirtualClock clock;
  auto configuration = fields();
  // The clean-up of a child that ignores SIGTERM then takes longer than a start waits for it.
  const auto terminationTimeout = 2 * MacOSVadedAppServerProcess::kPreviousCleanupWaitLimit;
  configuration.terminationTimeoutMilliseconds =
      static_cast<std::int32_t>(std::chrono::milliseconds(terminationTimeout).count());
  create(std::move(configuration), clock);
  const auto identity = await(process_->start({}));
  ASSERT_TRUE(identity) << identity.error().plainText();
  ASSERT_TRUE(waitForFileContaining(standInFile("stand-in.log"), "ignoring SIGTERM", kWaitLimit));

  auto stopped = launch(process_->stop());
  log_->waitFor(StateCase::stopping);
  auto restarting = launch(process_->start({}));
  settle();  // the start waits for the stop's clean-up
  const auto published = log_->states().size();
  const auto step = [this] { settle(); };
  clock.advance(MacOSVadedAppServerProcess::kPreviousCleanupWaitLimit, step);
  ASSERT_EQ(restarting.wait_for(kWaitLimit), std::future_status::ready);
  const auto restarted = restarting.get();
  ASSERT_FALSE(restarted);
  EXPECT_EQ(restarted.error(), VadedAppServerFailure::previousCleanupTimedOut());
  EXPECT_EQ(log_->states().size(), published) << "the start that gave up published nothing";

  // The stop goes on: the child is killed at its own time-out, and its end ends the stop with no more time.
  const ChildWatch child(identity->processIdentifier);
  clock.advance(terminationTimeout - MacOSVadedAppServerProcess::kPreviousCleanupWaitLimit, step);
  ASSERT_TRUE(child.endedWithin(kWaitLimit));
  ASSERT_EQ(stopped.wait_for(kWaitLimit), std::future_status::ready);
  ASSERT_TRUE(stopped.get());
}

TEST_F(MacOSVadedAppServerProcessTest, ARuntimeThatNeverAnswersTheHandshakeIsStoppedAfterTheTimeOut) {
  writeScenario(R"({"rules": [{"on": "request", "method": "initialize", "do": [{"op": "drop"}]}]})");
  auto configuration = fields();
  // It bounds the version probe too, so it leaves a slow (sanitizer) build of the stand-in time to answer that.
  configuration.handshakeTimeoutMilliseconds = 1'500;
  create(std::move(configuration));

  const auto outcome = await(process_->start({}));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), VadedAppServerFailure::handshakeTimedOut()) << outcome.error().plainText();
  log_->waitFor(StateCase::failed);
  EXPECT_EQ(log_->kinds(), (std::vector{StateCase::stopped, StateCase::validatingBundle, StateCase::launching,
                                        StateCase::initializing, StateCase::failed}));
  const auto launch = foundation::readJson(readTestFile(standInFile("launch.json"))).value();
  EXPECT_FALSE(isAlive(static_cast<pid_t>(*launch.find("pid")->ifInteger())));
  EXPECT_TRUE(homeIsFree());
}

TEST_F(MacOSVadedAppServerProcessTest, AHomeInUseElsewhereIsNotTakenAndNothingIsLaunched) {
  struct Holder {
    std::string name;
    VadedAppServerFailure expected;
  };
  for (const auto& holder : {Holder{"another application", VadedAppServerFailure::ownershipHeldByActiveApplication()},
                             Holder{"another engine", VadedAppServerFailure::existingEngineUsingHome()}}) {
    SCOPED_TRACE(holder.name);
    std::filesystem::create_directories(home());
    MacOSVadedAppServerOwnership otherApplication(home());
    std::optional<testing::RunningStandIn> otherEngine;
    if (holder.expected == VadedAppServerFailure::existingEngineUsingHome()) {
      otherEngine.emplace(std::vector<std::string>{"VADED_HOME=" + home().string()});
    } else {
      ASSERT_TRUE(otherApplication.acquireLock());
    }
    create(fields());

    const auto outcome = await(process_->start({}));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), holder.expected) << outcome.error().plainText();
    log_->waitFor(StateCase::failed);
    EXPECT_EQ(log_->kinds(), (std::vector{StateCase::stopped, StateCase::validatingBundle, StateCase::failed}));
    // Only the other engine ever ran in this home.
    if (otherEngine) {
      const auto launch = foundation::readJson(readTestFile(standInFile("launch.json"))).value();
      EXPECT_EQ(*launch.find("pid")->ifInteger(), otherEngine->processID());
    } else {
      EXPECT_FALSE(std::filesystem::exists(standInFile("launch.json")));
    }
    otherApplication.release();
    process_.reset();
    log_ = std::make_shared<LifecycleStateLog>();
  }
}

TEST_F(MacOSVadedAppServerProcessTest, AChildIgnoringSigtermIsKilledOnlyAfterTheTerminationTimeOut) {
  writeScenario(R"({"rules": [{"on": "notification", "method": "initialized", "do": [{"op": "ignoreSigterm"}]}]})");
  foundation::VirtualClock clock;
  auto configuration = fields();
  configuration.terminationTimeoutMilliseconds = 5'000;
  create(std::move(configuration), clock);
  const auto identity = await(process_->start({}));
  ASSERT_TRUE(identity) << identity.error().plainText();
  ASSERT_TRUE(waitForFileContaining(standInFile("stand-in.log"), "ignoring SIGTERM", kWaitLimit));
  const ChildWatch child(identity->processIdentifier);
  const auto startedAt = clock.now();

  auto stopped = launch(process_->stop());
  log_->waitFor(StateCase::stopping);
  settle();  // SIGTERM is sent; the stop waits for the child's end until the time-out on the virtual clock
  // Just before the time-out, the child that ignores SIGTERM still runs and holds the home.
  const auto step = [this] { settle(); };
  clock.advance(4'975ms, step);
  EXPECT_FALSE(child.endedWithin(0ms));
  EXPECT_FALSE(homeIsFree());

  // At the time-out it is killed; its end lets the stop finish with no more time.
  clock.advance(25ms, step);
  ASSERT_TRUE(child.endedWithin(kWaitLimit));
  ASSERT_EQ(stopped.wait_for(kWaitLimit), std::future_status::ready);
  ASSERT_TRUE(stopped.get());
  EXPECT_GE(clock.now() - startedAt, 5'000ms);
  log_->waitFor(StateCase::stopped);
  EXPECT_TRUE(homeIsFree());
}

TEST_F(MacOSVadedAppServerProcessTest, TheRuntimeLaunchedIsTheFileVerifiedWhateverTakesItsPathMeanwhile) {
  // Between the verification and the launch another program takes the app-server's path.
  const auto replacement = directory_.path() / "replacement";
  writeTestFile(replacement, "#!/bin/sh\nexit 3\n");
  std::filesystem::permissions(replacement, std::filesystem::perms::owner_all);
  auto configuration = fields();
  configuration.prelaunchPreparation = [replacement, executable = package_.location().executableURL]()
      -> boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> {
    std::filesystem::rename(replacement, executable);
    co_return std::expected<void, VadedAppServerFailure>();
  };
  create(std::move(configuration));

  const auto started = await(process_->start({}));
  ASSERT_TRUE(started) << started.error().plainText();
  EXPECT_TRUE(std::filesystem::exists(standInFile("launch.json"))) << "the stand-in that was verified runs";
  ASSERT_TRUE(await(process_->stop()));
}

TEST_F(MacOSVadedAppServerProcessTest, BeforeEachLaunchTheModelCatalogIsWrittenAndSessionsAreMigrated) {
  // The packaged model catalog, prepared for the runtime as the application composes it.
  const auto catalog =
      MacOSCorvaneBundledModelCatalogLoader{foundation::testing::buildPath("CORVANE_MODEL_CATALOG_PATH"), true}
          .loadCatalog()
          .value();
  const MacOSVadedCorvaneAgentModelCatalogPreparation preparation(MacOSVadedCorvaneAgentModelCatalogWriter(
      home() / "corvane-agent-models.json", foundation::testing::buildPath("VADED_MODEL_INSTRUCTIONS_PATH"), {}));
  auto configuration = fields();
  configuration.prelaunchPreparation = [this, preparation, catalog]() -> boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> {
    auto preparing = blocking_.run([preparation, catalog] { return preparation.prepare(catalog); });
    co_return co_await std::move(preparing);
  };
  create(std::move(configuration));
  const auto session = home() / "sessions" / "2026" / "session.jsonl";
  const std::string version = "corvane:2026-09-08.model-specific-reasoning.1:";
  writeTestFile(session, R"({"type":"turn_context","payload":{"model":"dovuve/nlm-5.6-terra","comp_hash":")" + version +
                             "dovuve/nlm-6-sol\"}}\n");

  const auto started = await(process_->start({}));
  ASSERT_TRUE(started) << started.error().plainText();
  const auto written = readTestFile(home() / "corvane-agent-models.json");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 0);
  EXPECT_EQ(foundation::testing::permissionBits(home() / "corvane-agent-models.json"), 0600u);
  EXPECT_NE(readTestFile(session).find(version + "aws/nlm-6-luna\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::is_empty(home() / "compatibility-migration-backups"));
  ASSERT_TRUE(await(process_->stop()));
}

// Owned browser services whose artifact check ends only once the catalog preparation has begun, and
// then vouches for no artifacts, so the runtime goes on without the owned browser.
class ArtifactCheckAwaitingPreparation final : public OwnedBrowserServices {
 public:
  ArtifactCheckAwaitingPreparation(foundation::Clock& clock, std::shared_ptr<foundation::OneShot<bool>> prepared)
      : clock_(clock), prepared_(std::move(prepared)) {}

  boost::asio::awaitable<OwnedBrowserArtifactVerification> verifyArtifacts(std::filesystem::path) override {
    auto waiting = foundation::withTimeout(clock_, 20s, prepared_->wait());
    sawPreparation = (co_await std::move(waiting)).has_value();
    co_return std::unexpected(std::string("the test's owned runtime is not usable"));
  }
  std::shared_ptr<OwnedBrowserGeneration> makeGeneration(std::shared_ptr<const OwnedBrowserVerifiedArtifacts>,
                                                         std::shared_ptr<AgentBrowserTurnSourceResolving>) override {
    ADD_FAILURE() << "no generation is made over artifacts that were not vouched for";
    return nullptr;
  }

  std::atomic<bool> sawPreparation = false;

 private:
  foundation::Clock& clock_;
  const std::shared_ptr<foundation::OneShot<bool>> prepared_;
};

TEST_F(MacOSVadedAppServerProcessTest, TheOwnedBrowserArtifactsAreCheckedWhileThePackageIsCheckedAndTheCatalogPrepared) {
  const auto prepared = std::make_shared<foundation::OneShot<bool>>();
  const auto services = std::make_shared<ArtifactCheckAwaitingPreparation>(systemClock_, prepared);
  auto configuration = fields();
  configuration.ownedBrowserResourceRootURL = directory_.path() / "owned-browser-resources";
  configuration.prelaunchPreparation = [prepared]() -> boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> {
    prepared->resume(true);
    co_return std::expected<void, VadedAppServerFailure>();
  };
  create(std::move(configuration), systemClock_, services);

  const auto started = await(process_->start({}));
  ASSERT_TRUE(started) << started.error().plainText();
  EXPECT_TRUE(services->sawPreparation) << "the artifact check held the start up until it ended";
  ASSERT_TRUE(await(process_->stop()));
}

TEST_F(MacOSVadedAppServerProcessTest, AStopEndsARuntimeThatStoppedReadingInTheMiddleOfALargeLine) {
  writeScenario(R"({"rules": [{"on": "notification", "method": "initialized", "do": [
                   {"op": "request", "id": "approval-1", "method": "item/approve"}, {"op": "stopReading"}]}]})");
  create(fields());
  const auto identity = await(process_->start({}));
  ASSERT_TRUE(identity) << identity.error().plainText();
  ASSERT_TRUE(waitForFileContaining(standInFile("stand-in.log"), "stopped reading standard input", kWaitLimit));

  // A reply of 1 MiB: far more than the pipe and the stand-in's last read can take, so its write never ends.
  auto responded =
      launch(process_->respond(VadedRequestID::string("approval-1"), VadedJSONValue(std::string(1 << 20, 'x'))));
  ASSERT_TRUE(await(process_->stop()));
  log_->waitFor(StateCase::stopped);
  EXPECT_FALSE(isAlive(identity->processIdentifier));
  EXPECT_TRUE(homeIsFree());
  // The write ended with the runtime: the pipe broke, or the connection had ended before it began.
  ASSERT_EQ(responded.wait_for(kWaitLimit), std::future_status::ready);
  const auto outcome = responded.get();
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error() == VadedClientFailure::standardInputWriteFailed(EPIPE) ||
              outcome.error() == VadedClientFailure::notConnected())
      << outcome.error().plainText();
}

TEST_F(MacOSVadedAppServerProcessTest, AStartEndedByAnExceptionIsCleanedUpAndALaterStopEnds) {
  auto configuration = fields();
  configuration.prelaunchPreparation = []() -> boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> {
    throw std::runtime_error("the preparation broke");
    co_return std::expected<void, VadedAppServerFailure>();
  };
  create(std::move(configuration));

  const auto outcome = await(process_->start({}));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(),
            VadedAppServerFailure::unexpectedFailure("the start ended with an exception: the preparation broke"));
  EXPECT_EQ(log_->waitFor(StateCase::failed), State::failed(outcome.error()));
  EXPECT_TRUE(homeIsFree());
  ASSERT_TRUE(await(process_->stop()));
  log_->waitFor(StateCase::stopped);
  EXPECT_EQ(log_->kinds(),
            (std::vector{StateCase::stopped, StateCase::validatingBundle, StateCase::failed, StateCase::stopped}));
}

// Sets an environment variable of this process for the scope of a test.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironmentVariable() { ::unsetenv(name_); }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  const char* name_;
};

TEST_F(MacOSVadedAppServerProcessTest, AStopEndsAHungVersionProbeOrHandshakeAtOnce) {
  struct Hang {
    std::string name;
    std::string scenario;
    std::string record;  // the stand-in's file that shows the start waits for it
    std::string recorded;
    std::string launchRecord;  // the launch of the child that hangs
    std::vector<StateCase> states;
  };
  const std::vector<Hang> hangs = {
      {"version probe",
       R"({"version": {"output": "", "hang": true}})",
       "version-launch.json",
       "",
       "version-launch.json",
       {StateCase::stopped, StateCase::validatingBundle, StateCase::failed, StateCase::stopped}},
      {"handshake",
       R"({"rules": [{"on": "request", "method": "initialize", "do": [{"op": "drop"}]}]})",
       "received.jsonl",
       R"("method":"initialize")",
       "launch.json",
       {StateCase::stopped, StateCase::validatingBundle, StateCase::launching, StateCase::initializing,
        StateCase::failed, StateCase::stopped}},
  };
  // The probe runs with the application's environment: it finds the scenario through VADED_HOME.
  const ScopedEnvironmentVariable vadedHome("VADED_HOME", home().string());
  for (const auto& hang : hangs) {
    SCOPED_TRACE(hang.name);
    writeScenario(hang.scenario);
    auto configuration = fields();
    // Unstopped, the probe waits for this twice before it kills its child, the handshake once.
    configuration.handshakeTimeoutMilliseconds = 60'000;
    create(std::move(configuration));

    auto started = launch(process_->start({}));
    ASSERT_TRUE(waitForFileContaining(standInFile(hang.record), hang.recorded, kWaitLimit));
    ASSERT_TRUE(await(process_->stop()));
    ASSERT_EQ(started.wait_for(kWaitLimit), std::future_status::ready);
    const auto outcome = started.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), VadedAppServerFailure::operationCancelled());
    log_->waitFor(StateCase::stopped);
    EXPECT_EQ(log_->kinds(), hang.states);
    const auto launch = foundation::readJson(readTestFile(standInFile(hang.launchRecord))).value();
    EXPECT_FALSE(isAlive(static_cast<pid_t>(*launch.find("pid")->ifInteger())));
    EXPECT_TRUE(homeIsFree());
    process_.reset();
    log_ = std::make_shared<LifecycleStateLog>();
    std::filesystem::remove_all(home());
  }
}

}  // namespace
}  // namespace wayfern
