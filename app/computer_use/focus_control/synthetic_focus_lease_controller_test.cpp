// The lease controller over the simulated desktop and session input, on the virtual clock: the ledger
// (one lease per process), the synthetic focus it posts and when it posts nothing, program-scoped
// leases and `endProgram`, and the failures that give the ledger entry back.
#include "app/computer_use/focus_control/synthetic_focus_lease_controller.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <cerrno>
#include <future>

#include "app/computer_use/request_model/current_program_id.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"
#include "platform/desktop/simulated/simulated_session_input.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using FailureCase = ComputerScrollWindowRoutingFailure::Case;
using FocusLease = MacOSComputerSyntheticBackgroundFocusLease;
using FocusPost = platform::SimulatedFocusPost;

constexpr std::int32_t kLeasedApp = 50;
constexpr std::int32_t kFrontApp = 60;
constexpr std::uint32_t kLeasedWindowA = 5;
constexpr std::uint32_t kLeasedWindowB = 6;
constexpr std::uint32_t kLeaseFrontWindow = 7;
constexpr platform::DesktopRect kLeasedFrameA{100, 50, 400, 300};

class LeaseControllerTest : public ::testing::Test {
 protected:
  LeaseControllerTest() {
    desktop.setScreens({{std::nullopt, {0, 0, 1440, 900}, {0, 0, 1440, 880}}});
    desktop.addWindow({.windowID = kLeasedWindowA, .ownerProcessID = kLeasedApp, .bounds = kLeasedFrameA});
    desktop.addWindow({.windowID = kLeasedWindowB, .ownerProcessID = kLeasedApp, .bounds = {600, 50, 300, 300}});
    desktop.addWindow({.windowID = kLeaseFrontWindow, .ownerProcessID = kFrontApp, .bounds = {0, 500, 300, 300}});
    EXPECT_EQ(desktop.activateWindow(kLeaseFrontWindow), 0);
    identities[kLeasedApp] = {kLeasedApp, 5000, 1};
    identities[kFrontApp] = {kFrontApp, 4000, 1};
  }

  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> call, std::optional<foundation::Uuid> program = std::nullopt) {
    if (program) return boost::asio::co_spawn(io, currentProgramID.withValue(*program, std::move(call)), boost::asio::use_future);
    return boost::asio::co_spawn(io, std::move(call), boost::asio::use_future);
  }
  // Runs until `future` is ready, letting virtual time pass in 25 ms steps while only sleepers wait.
  template <typename T>
  T finish(std::future<T>& future) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the call never ended";
        break;
      }
      io.restart();
      io.run_for(std::chrono::milliseconds(1));
      if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready && clock.pendingSleeperCount() > 0) {
        clock.advance(std::chrono::milliseconds(25), [&] { io.poll(); });
      }
    }
    return future.get();
  }
  template <typename T>
  T run(boost::asio::awaitable<T> call, std::optional<foundation::Uuid> program = std::nullopt) {
    auto future = start(std::move(call), program);
    return finish(future);
  }

  std::expected<FocusLease, ComputerScrollWindowRoutingFailure> lease(std::uint32_t window, std::optional<foundation::Uuid> program = std::nullopt,
                                                                 bool focusClick = false) {
    return run(controller.leaseForProcess(kLeasedApp, window, focusClick, window == kLeasedWindowA ? kLeasedFrameA : platform::DesktopRect{600, 50, 300, 300}),
               program);
  }
  std::expected<void, ComputerScrollWindowRoutingFailure> release(const FocusLease& held, std::optional<foundation::Uuid> program = std::nullopt) {
    return run(controller.releaseLease(held), program);
  }
  std::size_t activationsPosted() const {
    return std::ranges::count(input.posts(), FocusPost::Kind::activation, &FocusPost::kind);
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  foundation::BlockingExecutor blocking{2};
  platform::SimulatedDesktop desktop;
  platform::SimulatedSessionInput input;
  std::map<std::int32_t, MacOSComputerProcessInstanceIdentity> identities;
  std::mutex identitiesMutex;
  MacOSComputerSyntheticFocusLeaseController controller{{
      io.get_executor(), clock, blocking, desktop, desktop, input, input, &desktop,
      [this](std::int32_t process) -> std::expected<MacOSComputerProcessInstanceIdentity, ComputerScrollWindowRoutingFailure> {
        const std::lock_guard lock(identitiesMutex);
        if (!identities.contains(process)) {
          auto failure = ComputerScrollWindowRoutingFailure::of(FailureCase::syntheticFocusProcessInspectionFailed);
          failure.statusCode = ESRCH;
          return std::unexpected(failure);
        }
        return identities.at(process);
      }}};
};

TEST_F(LeaseControllerTest, BackgroundProcessGetsTheActivationPairAndSettles24Milliseconds) {
  auto leasing = start(controller.leaseForProcess(kLeasedApp, kLeasedWindowA, false, kLeasedFrameA));
  for (int round = 0; round < 50 && input.posts().empty(); ++round) {
    io.restart();
    io.run_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(input.posts(), (std::vector<FocusPost>{{FocusPost::Kind::activation, kLeasedApp, kLeasedWindowA, {}, {}}}));
  clock.advance(std::chrono::milliseconds(23), [&] { io.poll(); });
  EXPECT_NE(leasing.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "did not settle 24 ms";
  const auto held = finish(leasing);
  ASSERT_TRUE(held) << held.error().describe();
  EXPECT_EQ(held->windowID, kLeasedWindowA);
  ASSERT_TRUE(held->focusStealPreventionLease);
  EXPECT_FALSE(held->focusStealPreventionLease->wasAlreadyFrontmost);
  const auto state = run(controller.focusState(kLeasedApp));
  EXPECT_EQ(state, (MacOSComputerSyntheticAppFocusState{identities[kLeasedApp], true, true, false}));
  EXPECT_TRUE(run(controller.validateLease(*held)));
  EXPECT_TRUE(release(*held));
}

TEST_F(LeaseControllerTest, ProcessInFrontGetsALeaseWithoutEvents) {
  ASSERT_EQ(desktop.activateWindow(kLeasedWindowA), 0);
  const auto held = lease(kLeasedWindowA);
  ASSERT_TRUE(held);
  EXPECT_TRUE(input.posts().empty());
  ASSERT_TRUE(held->focusStealPreventionLease);
  EXPECT_TRUE(held->focusStealPreventionLease->wasAlreadyFrontmost);
  EXPECT_TRUE(release(*held));
}

TEST_F(LeaseControllerTest, FocusClickGoesOutsideEveryDisplayAfterTheActivation) {
  const auto held = lease(kLeasedWindowA, std::nullopt, true);
  ASSERT_TRUE(held);
  const auto posts = input.posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1], (FocusPost{FocusPost::Kind::focusClick, kLeasedApp, kLeasedWindowA, {-1, 901}, {-101, 851}}));
  EXPECT_TRUE(release(*held));

  // Without window-addressed clicks the lease of a process that needs focus fails (a new instance: what
  // the first one was made to believe does not count) and its entry is given back.
  input.setWindowAddressedEventsAvailable(false);
  {
    const std::lock_guard lock(identitiesMutex);
    identities[kLeasedApp] = {kLeasedApp, 5001, 0};
  }
  const auto refused = lease(kLeasedWindowB, std::nullopt, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, FailureCase::frameworkUnavailable);
  EXPECT_TRUE(lease(kLeasedWindowB));
}

TEST_F(LeaseControllerTest, OneLeasePerProcessOutsidePrograms) {
  const auto first = lease(kLeasedWindowA);
  ASSERT_TRUE(first);
  for (const auto window : {kLeasedWindowA, kLeasedWindowB}) {
    const auto busy = lease(window);
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().kind, FailureCase::syntheticFocusScopeBusy);
    EXPECT_EQ(busy.error().activeWindowID, kLeasedWindowA);
  }
  EXPECT_TRUE(release(*first));
  EXPECT_EQ(release(*first).error().kind, FailureCase::syntheticFocusLeaseInvalid) << "released twice";
  EXPECT_EQ(run(controller.validateLease(*first)).error().kind, FailureCase::syntheticFocusLeaseInvalid);
  const auto second = lease(kLeasedWindowB);
  ASSERT_TRUE(second);
  EXPECT_NE(second->id, first->id);
  EXPECT_TRUE(release(*second));
}

TEST_F(LeaseControllerTest, ProgramKeepsItsLeaseUntilItEnds) {
  const auto program = foundation::Uuid::random();
  const auto first = lease(kLeasedWindowA, program);
  ASSERT_TRUE(first);
  const auto posted = input.posts().size();
  const auto again = lease(kLeasedWindowA, program);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(input.posts().size(), posted) << "reuse posts nothing";
  EXPECT_TRUE(release(*first, program));
  // Still held for the program: others are kept out.
  EXPECT_EQ(lease(kLeasedWindowA).error().kind, FailureCase::syntheticFocusScopeBusy);
  EXPECT_EQ(lease(kLeasedWindowA, foundation::Uuid::random()).error().kind, FailureCase::syntheticFocusScopeBusy);

  EXPECT_TRUE(run(controller.endProgram(program)).empty());
  EXPECT_EQ(release(*first).error().kind, FailureCase::syntheticFocusLeaseInvalid) << "ended once, gone";
  EXPECT_TRUE(run(controller.endProgram(program)).empty());
  const auto after = lease(kLeasedWindowA);
  ASSERT_TRUE(after);
  EXPECT_TRUE(release(*after));
}

TEST_F(LeaseControllerTest, ProgramMovingToAnotherWindowGivesTheOldLeaseBackFirst) {
  const auto program = foundation::Uuid::random();
  const auto onA = lease(kLeasedWindowA, program);
  ASSERT_TRUE(onA);
  const auto onB = lease(kLeasedWindowB, program);
  ASSERT_TRUE(onB);
  EXPECT_NE(onB->id, onA->id);
  EXPECT_EQ(run(controller.validateLease(*onA)).error().kind, FailureCase::syntheticFocusLeaseInvalid);
  EXPECT_TRUE(run(controller.validateLease(*onB)));
  EXPECT_TRUE(run(controller.endProgram(program)).empty());
}

TEST_F(LeaseControllerTest, ProgramLeaseOfARelaunchedProcessIsInvalid) {
  const auto program = foundation::Uuid::random();
  ASSERT_TRUE(lease(kLeasedWindowA, program));
  {
    const std::lock_guard lock(identitiesMutex);
    identities[kLeasedApp] = {kLeasedApp, 5003, 0};
  }
  EXPECT_EQ(lease(kLeasedWindowA, program).error().kind, FailureCase::syntheticFocusLeaseInvalid);
  // The program's entry stays, and its end gives it back.
  EXPECT_TRUE(run(controller.endProgram(program)).empty());
}

TEST_F(LeaseControllerTest, EndProgramReturnsTheGuardsFailuresAsWarnings) {
  const auto program = foundation::Uuid::random();
  ASSERT_TRUE(lease(kLeasedWindowA, program));
  input.deliver({platform::FocusStreamEventType::keyDown, 0, 0, 0, 0});
  const auto warnings = run(controller.endProgram(program));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].kind, FailureCase::focusStealPreventionCompetingInputObserved);
  EXPECT_TRUE(lease(kLeasedWindowA)) << "the entry was given back";
}

TEST_F(LeaseControllerTest, RealActivationsDecideWhoGetsEventsAgain) {
  // Synthetic focus given in the background survives the person activating another application.
  auto held = lease(kLeasedWindowA);
  ASSERT_TRUE(held);
  ASSERT_TRUE(release(*held));
  desktop.activateApplication(kFrontApp);
  held = lease(kLeasedWindowA);
  ASSERT_TRUE(held);
  EXPECT_EQ(activationsPosted(), 1u) << "it still believes it is active";
  ASSERT_TRUE(release(*held));

  // Really in front, then left by a real activation: it is given focus again.
  ASSERT_EQ(desktop.activateWindow(kLeasedWindowA), 0);
  held = lease(kLeasedWindowA);
  ASSERT_TRUE(held);
  ASSERT_TRUE(release(*held));
  ASSERT_EQ(desktop.activateWindow(kLeaseFrontWindow), 0);
  held = lease(kLeasedWindowA);
  ASSERT_TRUE(held);
  EXPECT_EQ(activationsPosted(), 2u);
  ASSERT_TRUE(release(*held));
}

TEST_F(LeaseControllerTest, LeaseForACancelledCallerIsGivenBack) {
  boost::asio::cancellation_signal cancel;
  auto leasing = boost::asio::co_spawn(io, controller.leaseForProcess(kLeasedApp, kLeasedWindowA, false, kLeasedFrameA),
                                       boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  // Cancelled while it settles after posting.
  for (int round = 0; round < 50 && input.posts().empty(); ++round) {
    io.restart();
    io.run_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(activationsPosted(), 1u);
  cancel.emit(boost::asio::cancellation_type::terminal);
  try {
    const auto outcome = finish(leasing);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, FailureCase::inputCancelled);
  } catch (const boost::system::system_error& failure) {
    EXPECT_EQ(failure.code(), boost::asio::error::operation_aborted);
  }
  // Let the give-back finish, then the process is free again.
  for (int round = 0; round < 100; ++round) {
    io.restart();
    io.run_for(std::chrono::milliseconds(1));
    clock.advance(std::chrono::milliseconds(25), [&] { io.poll(); });
  }
  const auto again = lease(kLeasedWindowA);
  ASSERT_TRUE(again) << again.error().describe();
  EXPECT_TRUE(release(*again));
}

TEST_F(LeaseControllerTest, FailuresGiveTheEntryBack) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    FailureCase failure;
  };
  const std::vector<Case> cases{
      {"the process cannot be inspected",
       [&] {
         const std::lock_guard lock(identitiesMutex);
         identities.erase(kLeasedApp);
       },
       FailureCase::syntheticFocusProcessInspectionFailed},
      {"the guard cannot be installed", [&] { input.failNextInstall(platform::FocusFilterInstallFailure::creationFailed); },
       FailureCase::focusStealPreventionUnavailable},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testCase.arrange();
    const auto refused = lease(kLeasedWindowA);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, testCase.failure);
    {
      const std::lock_guard lock(identitiesMutex);
      identities[kLeasedApp] = {kLeasedApp, 5000, 1};
    }
    const auto held = lease(kLeasedWindowA);
    ASSERT_TRUE(held) << "the entry stayed taken";
    EXPECT_TRUE(release(*held));
  }
  // No key-focus release: no guard, so no lease of a process in the background.
  MacOSComputerSyntheticFocusLeaseController withoutRelease{{io.get_executor(), clock, blocking, desktop, desktop, input,
                                                             input, nullptr, [this](std::int32_t) {
                                                               return std::expected<MacOSComputerProcessInstanceIdentity,
                                                                                    ComputerScrollWindowRoutingFailure>(identities[kLeasedApp]);
                                                             }}};
  EXPECT_EQ(run(withoutRelease.leaseForProcess(kLeasedApp, kLeasedWindowA, false, kLeasedFrameA)).error().kind,
            FailureCase::focusStealPreventionUnavailable);
}

}  // namespace
}  // namespace wayfern
