// The focus-steal preventer over the simulated desktop and session input, on the virtual clock: leases
// for processes in front and behind, one filter for all protected processes, the settle wait after the
// last synthetic action, and every way a lease's end fails.
#include "app/computer_use/input/background/system_focus_steal_preventer.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <functional>
#include <future>
#include <latch>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"
#include "platform/desktop/simulated/simulated_session_input.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using FailureCase = ComputerScrollWindowRoutingFailure::Case;
using PreventionLease = MacOSComputerSystemFocusStealPreventionLease;
using platform::FocusStreamEvent;
using platform::FocusStreamEventType;

constexpr std::int32_t kPreventedTarget = 50;
constexpr std::int32_t kPreventedSecond = 51;
constexpr std::int32_t kPreventerUser = 60;
constexpr std::uint32_t kPreventedWindow = 5;
constexpr std::uint32_t kPreventedSecondWindow = 6;
constexpr std::uint32_t kPreventerUserWindow = 7;

class FocusStealPreventerTest : public ::testing::Test {
 protected:
  FocusStealPreventerTest() {
    desktop.addWindow({.windowID = kPreventedWindow, .ownerProcessID = kPreventedTarget, .bounds = {0, 0, 100, 100}});
    desktop.addWindow({.windowID = kPreventedSecondWindow, .ownerProcessID = kPreventedSecond, .bounds = {0, 200, 100, 100}});
    desktop.addWindow({.windowID = kPreventerUserWindow, .ownerProcessID = kPreventerUser, .bounds = {200, 0, 100, 100}});
    EXPECT_EQ(desktop.activateWindow(kPreventerUserWindow), 0);
  }

  // Runs the io context (and the blocking pool's returns) until `future` is ready.
  template <typename T>
  T finish(std::future<T>& future) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() > deadline) ADD_FAILURE() << "the call never ended";
      if (std::chrono::steady_clock::now() > deadline) break;
      io.restart();
      io.run_for(std::chrono::milliseconds(2));
    }
    return future.get();
  }
  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> call) {
    return boost::asio::co_spawn(io, std::move(call), boost::asio::use_future);
  }
  template <typename T>
  T run(boost::asio::awaitable<T> call) {
    auto future = start(std::move(call));
    return finish(future);
  }
  // Lets the coroutines go as far as they can without time passing.
  void settle() {
    for (int round = 0; round < 50; ++round) {
      io.restart();
      io.run_for(std::chrono::milliseconds(1));
    }
  }
  // Settles until `done` holds, bounded in real time (work on the blocking pool takes real time).
  void settleUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < deadline) settle();
  }
  // Returns once every call handed to the blocking pool before it has ended: each of the pool's two
  // threads takes one of two calls that wait for each other, so neither thread is still in an earlier one.
  void drainBlockingPool() {
    std::latch bothTaken(2);
    const auto meet = [&bothTaken] { bothTaken.arrive_and_wait(); };
    auto first = start(blocking.run(meet));
    auto second = start(blocking.run(meet));
    finish(first);
    finish(second);
  }
  void advance(std::chrono::milliseconds by) {
    clock.advance(by, [&] { io.poll(); });
    settle();
  }

  PreventionLease begin(std::int32_t process) {
    auto lease = run(preventer.beginPrevention(process));
    EXPECT_TRUE(lease) << (lease ? "" : std::string(lease.error().code()));
    return lease.value_or(PreventionLease{});
  }
  void act(const PreventionLease& lease) { EXPECT_TRUE(run(preventer.noteSyntheticAction(lease))); }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  foundation::BlockingExecutor blocking{2};
  platform::SimulatedDesktop desktop;
  platform::SimulatedSessionInput input;
  MacOSComputerSystemFocusStealPreventer preventer{{io.get_executor(), clock, blocking, desktop, input,
                                                    MacOSComputerApplicationActivationSettler{&desktop}}};
};

TEST_F(FocusStealPreventerTest, ProcessInFrontIsNotProtectedAndEndsAtOnce) {
  EXPECT_EQ(desktop.activateWindow(kPreventedWindow), 0);
  const auto lease = begin(kPreventedTarget);
  EXPECT_TRUE(lease.wasAlreadyFrontmost);
  EXPECT_EQ(input.installCount(), 0u);
  act(lease);
  // No virtual time passes: the end does not wait.
  EXPECT_TRUE(run(preventer.endPrevention(lease)));
}

TEST_F(FocusStealPreventerTest, EndWaitsOutTheSettleTimeAfterTheLastAction) {
  const auto lease = begin(kPreventedTarget);
  EXPECT_FALSE(lease.wasAlreadyFrontmost);
  act(lease);
  advance(std::chrono::milliseconds(500));
  act(lease);
  auto ended = start(preventer.endPrevention(lease));
  settle();
  advance(std::chrono::milliseconds(1000));
  EXPECT_NE(ended.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "ended before 1.05 s";
  advance(std::chrono::milliseconds(60));
  EXPECT_TRUE(finish(ended));
  EXPECT_EQ(input.installedFilterCount(), 0u);
}

TEST_F(FocusStealPreventerTest, ProtectedProcessesShareOneFilterUntilTheLastEnds) {
  const auto first = begin(kPreventedTarget);
  const auto second = begin(kPreventedSecond);
  EXPECT_EQ(input.installCount(), 1u);
  EXPECT_EQ(preventer.snapshot().processIDs, (std::set<std::int32_t>{kPreventedTarget, kPreventedSecond}));
  EXPECT_TRUE(run(preventer.endPrevention(first)));
  EXPECT_EQ(input.installedFilterCount(), 1u);
  EXPECT_TRUE(run(preventer.endPrevention(second)));
  EXPECT_EQ(input.installedFilterCount(), 0u);
  // A new protection period installs again and starts with fresh diagnostics.
  input.deliver({FocusStreamEventType::notification, 2, kPreventerUser, kPreventerUser, 0});
  begin(kPreventedTarget);
  EXPECT_EQ(input.installCount(), 2u);
  EXPECT_EQ(preventer.snapshot().notificationCount, 0);
}

TEST_F(FocusStealPreventerTest, TheftDuringTheLeaseIsUndoneAndDropped) {
  const auto lease = begin(kPreventedTarget);
  act(lease);
  advance(std::chrono::milliseconds(300));
  // The target takes the focus from the user's window.
  ASSERT_EQ(desktop.activateWindow(kPreventedWindow), 0);
  EXPECT_EQ(input.deliver({FocusStreamEventType::notification, 0xF102, kPreventerUser, kPreventedTarget, kPreventerUserWindow}),
            platform::FocusFilterVerdict::pass);
  EXPECT_EQ(desktop.activeWindow(), kPreventerUserWindow);
  EXPECT_EQ(input.deliver({FocusStreamEventType::notification, 2, kPreventerUser, kPreventedTarget, 0}), platform::FocusFilterVerdict::drop);
  auto ended = start(preventer.endPrevention(lease));
  advance(std::chrono::milliseconds(800));
  EXPECT_TRUE(finish(ended));
}

TEST_F(FocusStealPreventerTest, LeaseEndsFailInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void()> duringLease;
    FailureCase failure;
  };
  const std::vector<Case> cases{
      {"a person clicks while the target stays behind",
       [&] { input.deliver({FocusStreamEventType::leftMouseDown, 0, 0, 0, 0}); },
       FailureCase::focusStealPreventionCompetingInputObserved},
      {"the target is in front at the end", [&] { ASSERT_EQ(desktop.activateWindow(kPreventedWindow), 0); },
       FailureCase::focusStealPreventionPostconditionFailed},
      {"the system turned the filter off, and a person typed",
       [&] {
         input.disableFilters();
         input.deliver({FocusStreamEventType::keyDown, 0, 0, 0, 0});
       },
       FailureCase::focusStealPreventionDisabled},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ASSERT_EQ(desktop.activateWindow(kPreventerUserWindow), 0);
    const auto lease = begin(kPreventedTarget);
    testCase.duringLease();
    const auto ended = run(preventer.endPrevention(lease));
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().kind, testCase.failure);
    if (testCase.failure == FailureCase::focusStealPreventionPostconditionFailed) {
      EXPECT_EQ(ended.error().focusTheft.targetProcessID, kPreventedTarget);
    }
    // Unregistered whatever the failure: the filter is gone.
    EXPECT_TRUE(preventer.snapshot().processIDs.empty());
    EXPECT_EQ(input.installedFilterCount(), 0u);
  }
}

TEST_F(FocusStealPreventerTest, LeasesItDoesNotHoldAreInvalid) {
  const auto lease = begin(kPreventedTarget);
  auto altered = lease;
  altered.externalInputSequenceAtStart += 1;
  EXPECT_EQ(run(preventer.noteSyntheticAction(altered)).error().kind, FailureCase::focusStealPreventionLeaseInvalid);
  EXPECT_EQ(run(preventer.endPrevention(altered)).error().kind, FailureCase::focusStealPreventionLeaseInvalid);
  EXPECT_TRUE(run(preventer.endPrevention(lease)));
  EXPECT_EQ(run(preventer.endPrevention(lease)).error().kind, FailureCase::focusStealPreventionLeaseInvalid);
  EXPECT_EQ(run(preventer.noteSyntheticAction(lease)).error().kind, FailureCase::focusStealPreventionLeaseInvalid);
}

TEST_F(FocusStealPreventerTest, UnavailableWithoutReleaseOrFilterAndRetriedLater) {
  MacOSComputerSystemFocusStealPreventer withoutRelease{
      {io.get_executor(), clock, blocking, desktop, input, MacOSComputerApplicationActivationSettler{nullptr}}};
  EXPECT_EQ(run(withoutRelease.beginPrevention(kPreventedTarget)).error().kind, FailureCase::focusStealPreventionUnavailable);

  input.failNextInstall(platform::FocusFilterInstallFailure::creationFailed);
  EXPECT_EQ(run(preventer.beginPrevention(kPreventedTarget)).error().kind, FailureCase::focusStealPreventionUnavailable);
  EXPECT_EQ(input.installedFilterCount(), 0u);
  begin(kPreventedTarget);
  EXPECT_EQ(input.installedFilterCount(), 1u);
}

// The caller sees the cancellation (as Asio reports it) or `inputCancelled` with nothing submitted.
void expectCancelledBegin(const std::function<std::expected<PreventionLease, ComputerScrollWindowRoutingFailure>()>& finish) {
  try {
    const auto outcome = finish();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), ComputerScrollWindowRoutingFailure::inputCancelledAfter(false));
  } catch (const boost::system::system_error& failure) {
    EXPECT_EQ(failure.code(), boost::asio::error::operation_aborted);
  }
}

TEST_F(FocusStealPreventerTest, CancelledBeginLeavesNothingProtected) {
  // The install waits for the cancellation, wherever the begin is by then: on a loaded machine the pool
  // would otherwise finish it, and the begin with it, before the cancellation is emitted.
  std::promise<void> releaseInstall;
  auto released = releaseInstall.get_future().share();
  input.onInstall([released] { released.wait(); });
  boost::asio::cancellation_signal cancel;
  auto begun = boost::asio::co_spawn(io, preventer.beginPrevention(kPreventedTarget),
                                     boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  io.poll();
  cancel.emit(boost::asio::cancellation_type::terminal);
  settle();
  expectCancelledBegin([&] { return finish(begun); });
  EXPECT_TRUE(preventer.snapshot().processIDs.empty());
  input.onInstall(nullptr);
  releaseInstall.set_value();
  // An install already handed to the blocking pool may land after the begin ended; it is removed then.
  // Until the pool has run it, the count reads 0 whether or not an install is still to come.
  drainBlockingPool();
  settleUntil([&] { return input.installedFilterCount() == 0; });
  EXPECT_EQ(input.installedFilterCount(), 0u);
}

TEST_F(FocusStealPreventerTest, FilterInstalledAfterItsBeginWasCancelledIsRemoved) {
  std::promise<void> installStarted;
  std::promise<void> releaseInstall;
  auto released = releaseInstall.get_future().share();
  input.onInstall([&installStarted, released] {
    installStarted.set_value();
    released.wait();
  });
  boost::asio::cancellation_signal cancel;
  auto begun = boost::asio::co_spawn(io, preventer.beginPrevention(kPreventedTarget),
                                     boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  auto started = installStarted.get_future();
  while (started.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) settle();
  cancel.emit(boost::asio::cancellation_type::terminal);
  settle();
  expectCancelledBegin([&] { return finish(begun); });
  input.onInstall(nullptr);
  releaseInstall.set_value();
  settleUntil([&] { return input.installCount() == 1 && input.installedFilterCount() == 0; });
  EXPECT_EQ(input.installCount(), 1u);
  EXPECT_EQ(input.installedFilterCount(), 0u) << "the late filter stayed installed with nothing protected";
  // The next protection period installs a filter of its own.
  begin(kPreventedTarget);
  EXPECT_EQ(input.installedFilterCount(), 1u);
}

}  // namespace
}  // namespace wayfern
