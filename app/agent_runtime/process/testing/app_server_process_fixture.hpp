#pragma once
// For tests: the app-server process object over the stand-in runtime package, started on a thread of its
// own, with every lifecycle state it publishes kept for the test to wait on.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/agent_runtime/process/launch/vaded_session_config_overrides.hpp"
#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "app/agent_runtime/process/testing/runtime_home_test_support.hpp"
#include "app/agent_runtime/process/testing/runtime_package_test_support.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/file_wait.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern::testing {


// Everything the process object published, as an observer registered before the start sees it.
class LifecycleStateLog {
 public:
  void add(VadedAppServerLifecycleState state) {
    std::lock_guard lock(mutex_);
    states_.push_back(std::move(state));
    changed_.notify_all();
  }
  std::vector<VadedAppServerLifecycleState> states() const {
    std::lock_guard lock(mutex_);
    return states_;
  }
  std::vector<VadedAppServerLifecycleState::Case> kinds() const {
    std::vector<VadedAppServerLifecycleState::Case> kinds;
    for (const auto& state : states()) kinds.push_back(state.kind());
    return kinds;
  }
  // The newest state once it is of `kind`; fails the test after `limit`.
  VadedAppServerLifecycleState waitFor(VadedAppServerLifecycleState::Case kind,
                                       std::chrono::milliseconds limit = foundation::testing::kWaitLimit) const {
    return waitUntil([kind](const VadedAppServerLifecycleState& state) { return state.kind() == kind; }, limit);
  }
  VadedAppServerLifecycleState waitUntil(const std::function<bool(const VadedAppServerLifecycleState&)>& newestIs,
                                         std::chrono::milliseconds limit = foundation::testing::kWaitLimit) const {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return !states_.empty() && newestIs(states_.back()); })) {
      throw std::runtime_error("the expected lifecycle state did not come");
    }
    return states_.back();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<VadedAppServerLifecycleState> states_;
};

inline boost::asio::awaitable<void> record(VadedAppServerLifecycleStream stream, std::shared_ptr<LifecycleStateLog> log) {
  while (auto state = co_await stream.next()) log->add(std::move(*state));
}

inline VadedAppServerFailure failureOf(const VadedAppServerLifecycleState& state) {
  return std::get<VadedAppServerFailure>(state.payload());
}

inline bool isAlive(pid_t process) { return ::kill(process, 0) == 0; }

// The test's own view of a child's end, through a process descriptor of its own.
class ChildWatch {
 public:
  explicit ChildWatch(pid_t process) : descriptor_(static_cast<int>(::syscall(SYS_pidfd_open, process, 0))) {
    if (!descriptor_.isOpen()) throw std::runtime_error("pidfd_open failed");
  }
  bool endedWithin(std::chrono::milliseconds limit) const {
    pollfd entry{descriptor_.get(), POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(limit.count())) == 1;
  }

 private:
  foundation::UniqueDescriptor descriptor_;
};

class AppServerProcessFixture : public ::testing::Test {
 protected:
  AppServerProcessFixture() : runner_([this] { io_.run(); }) {}

  ~AppServerProcessFixture() override {
    process_.reset();
    guard_.reset();
    io_.stop();
    runner_.join();
  }

  std::filesystem::path home() const { return directory_.path() / "AgentRuntime" / "VadedHome"; }
  std::filesystem::path standInFile(std::string_view name) const { return home() / "stand-in" / name; }

  MacOSVadedAppServerProcessConfiguration::Fields fields() const {
    MacOSVadedAppServerProcessConfiguration::Fields fields;
    fields.locator = package_.locator();
    fields.vadedHomeURL = home();
    fields.terminationTimeoutMilliseconds = 2'000;
    fields.sessionConfigOverrides = makeSessionConfigOverrides({.modelServiceBaseURL = "https://models.example.test",
                                                                .vadedHome = home(),
                                                                .memoryExtractionModel = "nlm-5.6-sol",
                                                                .memoryConsolidationModel = "nlm-5.6-sol"})
                                        .value();
    return fields;
  }

  void create(MacOSVadedAppServerProcessConfiguration::Fields configuration, foundation::Clock& clock,
              std::shared_ptr<OwnedBrowserServices> ownedBrowserServices = nullptr) {
    process_ = MacOSVadedAppServerProcess::create(
        io_.get_executor(), MacOSVadedAppServerProcessConfiguration(std::move(configuration)),
        {.signatureValidator = package_.signatureValidator(),
         .buildExpectations = package_.expectations(),
         .clock = &clock,
         .blockingExecutor = &blocking_,
         .architecture = VadedAppServerArchitecture::arm64,
         .inspector = MacOSProcessIdentityInspector(std::make_shared<ChildrenOfThisProcess>()),
         .ownedBrowserServices = std::move(ownedBrowserServices)});
    VadedAppServerLifecycleStream stream(foundation::StreamBuffering::all());
    const auto continuation = stream.continuation();
    await(process_->addLifecycleObserver(continuation, foundation::Uuid::random()));
    foundation::spawnTask(io_, record(std::move(stream), log_), "lifecycle recorder");
    log_->waitFor(VadedAppServerLifecycleState::Case::stopped);
  }
  void create(MacOSVadedAppServerProcessConfiguration::Fields configuration) { create(std::move(configuration), systemClock_); }

  void writeScenario(std::string_view scenario) const { foundation::testing::writeTestFile(standInFile("scenario.json"), scenario); }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    auto result = launch(std::move(operation));
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) throw std::runtime_error("the operation did not end");
    return result.get();
  }

  // Starts the operation; a signal whose slot is given cancels it.
  template <typename T>
  std::future<T> launch(boost::asio::awaitable<T> operation, boost::asio::cancellation_slot cancellation = {}) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation), cancellation);
  }

  // Whether another application could claim the home now.
  bool homeIsFree() const {
    MacOSVadedAppServerOwnership other(home());
    const auto held = other.isHeldByAnotherApplication();
    return held && !*held;
  }

  // Waits until the stand-in has recorded a received line holding `text`.
  bool standInReceived(std::string_view text) const {
    return foundation::testing::waitForFileContaining(standInFile("received.jsonl"), text, foundation::testing::kWaitLimit);
  }

  // A round trip through the process object's strand: every call queued there before it has run up to
  // its first wait.
  void settle() { await(process_->removeLifecycleObserver(foundation::Uuid::random())); }

  foundation::testing::TemporaryDirectory directory_;
  RuntimePackage package_;
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard_{
      io_.get_executor()};
  foundation::BlockingExecutor blocking_;
  foundation::SystemClock systemClock_;
  std::shared_ptr<LifecycleStateLog> log_ = std::make_shared<LifecycleStateLog>();
  std::shared_ptr<MacOSVadedAppServerProcess> process_;
  std::thread runner_;
};

}  // namespace wayfern::testing
