#pragma once
// A bus composed over a real app-server process object whose child is the stand-in runtime, scripted
// per test, over real pipes. The io_context runs on a thread of its own; the process waits on the
// system clock, while every deadline of the bus runs on a virtual clock the test moves.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "app/agent_runtime/process/launch/vaded_session_config_overrides.hpp"
#include "app/agent_runtime/process/testing/runtime_home_test_support.hpp"
#include "app/agent_runtime/process/testing/runtime_package_test_support.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

using namespace std::chrono_literals;

// What the bus reported, from any thread.
class ReportLog {
 public:
  void add(AgentRuntimeErrorReport report) {
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(report));
  }
  std::vector<AgentRuntimeErrorReport> reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<AgentRuntimeErrorReport> reports_;
};

class RunningBusFixture : public ::testing::Test {
 protected:
  RunningBusFixture() : runner_([this] { io_.run(); }) {}

  ~RunningBusFixture() override { stopBus(); }

  // Stops the bus and the thread that runs its context (once; the destructor does it if no one did). A
  // fixture whose main context holds parts of the bus stops it first, then lets go of what that context
  // still holds while the bus's context exists.
  void stopBus() {
    if (!runner_.joinable()) return;
    if (bus_) await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
    bus_.reset();
    guard_.reset();
    io_.stop();
    runner_.join();
  }

  // The runtime home the process is given; the stand-in keeps its files below it.
  virtual std::filesystem::path home() const { return directory_.path() / "AgentRuntime" / "VadedHome"; }
  std::filesystem::path standInFile(std::string_view name) const { return home() / "stand-in" / name; }

  // Composes the bus; the stand-in follows `scenario` (JSON text). `adjust` adds what a test's bus
  // needs beyond the process and the clock (an access-token provider, tool descriptions...).
  void compose(std::string_view scenario = "{}",
               const std::function<void(AgentRuntimeBus::Dependencies&)>& adjust = {}) {
    writeTestFile(standInFile("scenario.json"), scenario);
    MacOSVadedAppServerProcessConfiguration::Fields fields;
    fields.locator = package_.locator();
    fields.vadedHomeURL = home();
    fields.terminationTimeoutMilliseconds = 2'000;
    fields.sessionConfigOverrides = makeSessionConfigOverrides({.modelServiceBaseURL = "https://models.example.test",
                                                                .vadedHome = home(),
                                                                .memoryExtractionModel = "nlm-5.6-sol",
                                                                .memoryConsolidationModel = "nlm-5.6-sol"})
                                        .value();
    auto process = MacOSVadedAppServerProcess::create(
        io_.get_executor(), MacOSVadedAppServerProcessConfiguration(std::move(fields)),
        {.signatureValidator = package_.signatureValidator(),
         .buildExpectations = package_.expectations(),
         .clock = &systemClock_,
         .blockingExecutor = &blocking_,
         .architecture = VadedAppServerArchitecture::arm64,
         .inspector = MacOSProcessIdentityInspector(std::make_shared<ChildrenOfThisProcess>())});
    process_ = process;
    AgentRuntimeBus::Dependencies dependencies{
        .supervisor = std::make_shared<AgentRuntimeSupervisor>(std::move(process), relayControl_),
        .clock = &clock_,
        .developerInstructions = "Work carefully.",
        .reportError = [reports = reports_](AgentRuntimeErrorReport report) { reports->add(std::move(report)); },
        .dynamicToolDispatcher = toolDispatcher_,
        .dynamicToolSpecs = toolSpecs_};
    if (adjust) adjust(dependencies);
    bus_ = AgentRuntimeBus::create(io_.get_executor(), std::move(dependencies));
  }

  VadedAppServerProcessIdentity start() {
    auto identity = await(bus_->start([]() -> boost::asio::awaitable<void> { co_return; }));
    if (!identity) throw std::runtime_error("the bus did not start: " + identity.error().plainText());
    return *identity;
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    return launch(std::move(operation)).get();
  }

  // Starts the operation; the test collects it later (after moving the clock, for instance). A signal
  // whose slot is given cancels it.
  template <typename T>
  std::future<T> launch(boost::asio::awaitable<T> operation, boost::asio::cancellation_slot cancellation = {}) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation), cancellation);
  }

  template <typename T>
  static T collect(std::future<T>& pending) {
    if (pending.wait_for(foundation::testing::kWaitLimit) != std::future_status::ready) {
      throw std::runtime_error("the operation did not end");
    }
    return pending.get();
  }

  // Moves the bus's clock once `sleepers` waits sleep on it (they are reached on the io thread).
  void advanceOnceSleeping(std::size_t sleepers, foundation::Clock::Duration by) {
    ASSERT_TRUE(clock_.waitForSleepers(sleepers, foundation::testing::kWaitLimit))
        << clock_.pendingSleeperCount() << " of " << sleepers << " waits sleep on the bus's clock";
    clock_.advance(by);
  }

  // Waits until `sleepers` waits due within `within` sleep on the bus's clock; waits due later (a page
  // call's time-out) neither count nor end the wait early.
  void awaitSleepersDueWithin(std::size_t sleepers, foundation::Clock::Duration within) {
    const auto dueBy = clock_.now() + within;
    ASSERT_TRUE(clock_.waitForSleepers(sleepers, foundation::testing::kWaitLimit, dueBy))
        << clock_.pendingSleeperCountDueBy(dueBy) << " of " << sleepers << " waits due soon sleep on the bus's clock";
  }

  AgentRuntimeBus::Channel openChannel(AgentRuntimeDeliveryScope scope) {
    auto channel = await(bus_->openScopedDeliveryChannel(std::move(scope)));
    if (!channel) throw std::runtime_error("the channel did not open: " + channel.error().diagnosticCode());
    return *channel;
  }

  AgentRuntimeDeliveryChannel::NextResult nextDelivery(const AgentRuntimeBus::Channel& channel) {
    return await(channel->next());
  }

  // The thread's route once `holds` is true of it: the runtime's answers and notifications reach the bus
  // on their own time.
  AgentRuntimeThreadRouteState routeOnce(const ThreadID& thread,
                                         const std::function<bool(const AgentRuntimeThreadRouteState&)>& holds) {
    return foundation::testing::readUntil([&] { return await(bus_->threadRouteSnapshot(thread)); }, holds,
                                          "the route never reached the expected state");
  }

  // Whether the runtime comes to hold the account's credential; the sign-in crosses the runtime's
  // process (and the relay's, where one is composed).
  bool credentialSynchronized() {
    return foundation::testing::eventually([&] { return await(bus_->synchronizedCredential()).has_value(); });
  }

  AgentRuntimeBus::Deadline deadlineIn(foundation::Clock::Duration from) const { return clock_.continuousNow() + from; }

  // Waits until the stand-in recorded `count` received lines holding `text`.
  bool standInReceived(std::string_view text, int count = 1) const {
    // The stand-in is another process: its file is polled.
    return foundation::testing::eventually([&] { return standInReceivedCount(text) >= count; });
  }

  // True when the stand-in still has fewer than `count` such lines a few seconds on: a test proves with it
  // that something is never sent, so the window is short by design.
  bool standInNeverReceived(std::string_view text, int count = 1) const {
    return !foundation::testing::eventually([&] { return standInReceivedCount(text) >= count; }, 4s);
  }

  // How many times the stand-in has received `text` so far.
  int standInReceivedCount(std::string_view text) const {
    if (!std::filesystem::exists(standInFile("received.jsonl"))) return 0;
    const auto received = readTestFile(standInFile("received.jsonl"));
    int found = 0;
    for (auto at = received.find(text); at != std::string::npos; at = received.find(text, at + 1)) ++found;
    return found;
  }

  // The methods of the requests the stand-in received, in order (replies to its own requests left out).
  std::vector<std::string> standInRequestMethods() const {
    std::vector<std::string> methods;
    if (!std::filesystem::exists(standInFile("received.jsonl"))) return methods;
    const auto received = readTestFile(standInFile("received.jsonl"));
    for (std::size_t start = 0, end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
      const auto line = foundation::readJson(std::string_view(received).substr(start, end - start));
      if (!line || !line->find("id")) continue;
      if (const auto* method = line->findString("method")) methods.push_back(*method);
    }
    return methods;
  }

  TemporaryDirectory directory_;
  RuntimePackage package_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_ = boost::asio::make_work_guard(io_);
  foundation::BlockingExecutor blocking_;
  foundation::SystemClock systemClock_;
  // Starts at the system clock's present: deadlines that host components compute on the system clock then
  // lie in the bus's future, as in the application, where one clock serves both (a virtual clock at its
  // default start would put them in the past on a machine up for less than an hour).
  foundation::VirtualClock clock_{systemClock_.now()};
  std::shared_ptr<ReportLog> reports_ = std::make_shared<ReportLog>();
  // Set before compose(): the bus's tool providers and their descriptions, the relay's control.
  std::shared_ptr<AgentRuntimeDynamicToolDispatching> toolDispatcher_;
  std::vector<VadedJSONValue> toolSpecs_;
  std::shared_ptr<ResponsesRelayCredentialControl> relayControl_;
  std::shared_ptr<AgentRuntimeBus> bus_;
  std::shared_ptr<MacOSVadedAppServerProcess> process_;
  std::thread runner_;
};

}  // namespace wayfern::testing
