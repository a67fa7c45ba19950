// The host's lifecycle: every operation asked in every lifecycle, against a real coordinator among the
// presentation tests' fakes and a real web conversation host on a scripted page.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/host/testing/companion_host_harness.hpp"
#include "foundation/concurrency/test_support.hpp"

namespace wayfern {
namespace {

using companion_host_testing::CompanionHostHarness;
using HostLifecycle = CompanionHostLifecycle;
using CoordinatorFailure = CompanionPresentationCoordinatorFailure;
using CoordinatorLifecycle = CompanionPresentationCoordinatorLifecycle;
using Evidence = CompanionTargetTerminationEvidence;

// A host brought into one lifecycle, with the operation that holds it there still waiting.
struct HostInLifecycle : CompanionHostHarness {
  std::shared_ptr<CompanionHost> host;
  std::future<CompanionHost::Outcome<void>> waitingStart;
  std::future<CompanionHost::Outcome<CompanionCloseGeometryOutcome>> waitingStop;

  void bringTo(HostLifecycle lifecycle) {
    host = makeHost();
    switch (lifecycle) {
      case HostLifecycle::inactive:
        break;
      case HostLifecycle::starting:
        sources.focusedWindows->subscriptions.holdNext();
        waitingStart = launch(host->start());
        break;
      case HostLifecycle::active:
        ASSERT_TRUE(run(host->start()).has_value());
        break;
      case HostLifecycle::stopping:
        ASSERT_TRUE(run(host->start()).has_value());
        presenter->replies.tileCloses.holdNext();
        waitingStop = launch(host->stop());
        break;
      case HostLifecycle::stopped:
        ASSERT_TRUE(host->cancelBeforeStart().has_value());
        break;
      case HostLifecycle::failed:
        ASSERT_TRUE(run(host->start()).has_value());
        coordinator->fail(CoordinatorFailure::observationEndedUnexpectedly());
        poll();
        ASSERT_TRUE(host->takeCoordinatorFailure().has_value());
        break;
    }
    ASSERT_EQ(host->lifecycle(), lifecycle);
  }
};

enum class Operation { start, stop, stopForWindowClosed, stopForProcessTerminated, takeCoordinatorFailure, cancel };

// What the operation answers when it returns without waiting; none while it still waits.
std::optional<std::optional<CompanionHostFailure>> ask(HostInLifecycle& world, Operation operation) {
  const auto settled = [&world](auto future) -> std::optional<std::optional<CompanionHostFailure>> {
    world.poll();
    if (!foundation::test_support::isReady(future)) return std::nullopt;
    auto outcome = future.get();
    if (outcome) return std::optional<CompanionHostFailure>{};
    return std::optional<CompanionHostFailure>(outcome.error());
  };
  switch (operation) {
    case Operation::start:
      return settled(world.launch(world.host->start()));
    case Operation::stop:
      return settled(world.launch(world.host->stop()));
    case Operation::stopForWindowClosed:
      return settled(world.launch(world.host->stopForTermination(Evidence::windowClosed)));
    case Operation::stopForProcessTerminated:
      return settled(world.launch(world.host->stopForTermination(Evidence::processTerminated)));
    case Operation::takeCoordinatorFailure: {
      auto taken = world.host->takeCoordinatorFailure();
      return taken ? std::optional<CompanionHostFailure>{} : std::optional<CompanionHostFailure>(taken.error());
    }
    case Operation::cancel: {
      auto cancelled = world.host->cancelBeforeStart();
      return cancelled ? std::optional<CompanionHostFailure>{} : std::optional<CompanionHostFailure>(cancelled.error());
    }
  }
  return std::nullopt;
}

// Every lifecycle refuses every operation it does not lead out of, changes nothing and ends no page.
TEST(CompanionHostLifecycleTest, EveryOperationOutsideItsLifecycleIsRefusedAndChangesNothing) {
  struct Refusal {
    HostLifecycle from;
    Operation operation;
    CompanionHostFailure expected;
  };
  std::vector<Refusal> refusals;
  const std::vector<Operation> stops{Operation::stop, Operation::stopForWindowClosed,
                                     Operation::stopForProcessTerminated, Operation::takeCoordinatorFailure};
  for (const HostLifecycle from : foundation::allCases<HostLifecycle>()) {
    if (from != HostLifecycle::inactive) {
      refusals.push_back({from, Operation::start, CompanionHostFailure::startOutsideInactive(from)});
      refusals.push_back({from, Operation::cancel, CompanionHostFailure::stopOutsideActive(from)});
    }
    if (from == HostLifecycle::active) continue;
    for (const Operation stop : stops) refusals.push_back({from, stop, CompanionHostFailure::stopOutsideActive(from)});
  }
  // An active host whose coordinator still runs has no coordinator failure to take.
  refusals.push_back({HostLifecycle::active, Operation::takeCoordinatorFailure,
                      CompanionHostFailure::coordinatorFailureExpected(CoordinatorLifecycle::running)});

  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(std::string(foundation::caseName(refusal.from)) + " / " + refusal.expected.text());
    HostInLifecycle world;
    world.bringTo(refusal.from);
    if (::testing::Test::HasFatalFailure()) return;
    const auto endingsBefore = world.endings();
    const auto relayBefore = world.relay->calls;
    const auto coordinatorBefore = world.coordinator->lifecycle();

    EXPECT_EQ(ask(world, refusal.operation), std::optional<std::optional<CompanionHostFailure>>(refusal.expected));
    EXPECT_EQ(world.host->lifecycle(), refusal.from);
    EXPECT_EQ(world.endings(), endingsBefore);
    EXPECT_EQ(world.relay->calls, relayBefore);
    EXPECT_EQ(world.coordinator->lifecycle(), coordinatorBefore);
  }
}

// The intermediate lifecycles hold while the coordinator works, and each leads where the table says.
TEST(CompanionHostLifecycleTest, AWaitingStartOrStopEndsInTheLifecycleItsCoordinatorReached) {
  HostInLifecycle starting;
  starting.bringTo(HostLifecycle::starting);
  ASSERT_FALSE(foundation::test_support::isReady(starting.waitingStart));
  starting.sources.focusedWindows->subscriptions.held().release(makeObservationStream<FocusedWindowDiscoveryEvent>());
  starting.poll();
  ASSERT_TRUE(foundation::test_support::isReady(starting.waitingStart));
  EXPECT_TRUE(starting.waitingStart.get().has_value());
  EXPECT_EQ(starting.host->lifecycle(), HostLifecycle::active);
  EXPECT_EQ(starting.endings(), std::vector<std::string>{});

  HostInLifecycle stopping;
  stopping.bringTo(HostLifecycle::stopping);
  ASSERT_FALSE(foundation::test_support::isReady(stopping.waitingStop));
  EXPECT_EQ(stopping.endings(), std::vector<std::string>{}) << "the page ends only once the coordinator stopped";
  stopping.presenter->replies.tileCloses.held().release({});
  stopping.poll();
  ASSERT_TRUE(foundation::test_support::isReady(stopping.waitingStop));
  EXPECT_TRUE(stopping.waitingStop.get().has_value());
  EXPECT_EQ(stopping.host->lifecycle(), HostLifecycle::stopped);
  EXPECT_EQ(stopping.endings(), std::vector<std::string>{"host-user-close-succeeded"});
}

}  // namespace
}  // namespace wayfern
