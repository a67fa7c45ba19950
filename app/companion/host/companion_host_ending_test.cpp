// Every way a host ends: the page's end reason (exactly one), the host's terminal lifecycle, what the
// caller is told and what the shared browser connection relay is asked.
#include <gtest/gtest.h>

#include <functional>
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
using Evidence = CompanionTargetTerminationEvidence;

std::string cancelOf(const CompanionHostHarness& world) {
  return "cancel:" + world.context.activationID.rawValue.lowercaseText();
}
std::string registerOf(const CompanionHostHarness& world) {
  return "register:" + world.context.activationID.rawValue.lowercaseText();
}

// Fails the started coordinator on its own, as a lost observation does.
void failOnItsOwn(CompanionHostHarness& world) {
  world.coordinator->fail(CoordinatorFailure::observationEndedUnexpectedly());
  world.poll();
}

const std::string kObservationEnded = "Wayfern.CompanionPresentationCoordinatorFailure.observationEndedUnexpectedly";
const std::string kNotRunning = "Wayfern.CompanionPresentationCoordinatorFailure.targetTerminationWhileNotRunning";
const std::string kPresentation = "Wayfern.CompanionPresentationCoordinatorFailure.presentation";

TEST(CompanionHostEndingTest, EachPathEndsThePageOnceWithItsReason) {
  struct Path {
    std::string name;
    // Brings the host from `inactive` to its end; the failure the caller was given, if any.
    std::function<std::optional<CompanionHostFailure::Case>(CompanionHostHarness&, CompanionHost&)> end;
    std::string ending;
    HostLifecycle lifecycle;
    bool registered;  // the relay saw the source before it saw the cancel
    bool coordinatorFailureReturned;
  };
  const auto started = [](CompanionHostHarness& world, CompanionHost& host) {
    EXPECT_TRUE(world.run(host.start()).has_value());
  };
  const auto kindOf = [](const auto& outcome) -> std::optional<CompanionHostFailure::Case> {
    if (outcome) return std::nullopt;
    return outcome.error().kind();
  };
  const std::vector<Path> paths{
      {"user close",
       [&](CompanionHostHarness& world, CompanionHost& host) {
         started(world, host);
         return kindOf(world.run(host.stop()));
       },
       "host-user-close-succeeded", HostLifecycle::stopped, true, false},
      {"user close the coordinator fails",
       [&](CompanionHostHarness& world, CompanionHost& host) {
         started(world, host);
         world.observe();
         world.presenter->replies.dismissals.answerNext(
             std::unexpected(CompanionPresentationFailure::desktopInteractionPanelMissing{}));
         return kindOf(world.run(host.stop()));
       },
       "host-user-close-failed:" + kPresentation, HostLifecycle::failed, true, true},
      {"target window closed",
       [&](CompanionHostHarness& world, CompanionHost& host) {
         started(world, host);
         return kindOf(world.run(host.stopForTermination(Evidence::windowClosed)));
       },
       "host-target-window-closed", HostLifecycle::stopped, true, false},
      {"target process ended",
       [&](CompanionHostHarness& world, CompanionHost& host) {
         started(world, host);
         return kindOf(world.run(host.stopForTermination(Evidence::processTerminated)));
       },
       "host-target-process-terminated", HostLifecycle::stopped, true, false},
      {"target window closed after the coordinator failed",
       [&](CompanionHostHarness& world, CompanionHost& host) {
         started(world, host);
         failOnItsOwn(world);
         return kindOf(world.run(host.stopForTermination(Evidence::windowClosed)));
       },
       "host-target-window-close-failed:" + kNotRunning, HostLifecycle::failed, true, true},
      {"target process ended after the coordinator failed",
       [&](CompanionHostHarness& world, CompanionHost& host) {
         started(world, host);
         failOnItsOwn(world);
         return kindOf(world.run(host.stopForTermination(Evidence::processTerminated)));
       },
       "host-target-process-termination-failed:" + kNotRunning, HostLifecycle::failed, true, true},
      {"coordinator failed on its own",
       [&](CompanionHostHarness& world, CompanionHost& host) {
         started(world, host);
         failOnItsOwn(world);
         return kindOf(host.takeCoordinatorFailure());
       },
       "host-coordinator-failed:failed(failure: " + kObservationEnded + ")", HostLifecycle::failed, true, false},
      {"start fails",
       [&](CompanionHostHarness& world, CompanionHost& host) {
         world.sources.pointer->subscriptions.answerNext(
             std::unexpected(PrimaryPointerInteractionFailure::globalMonitorRegistrationFailed));
         return kindOf(world.run(host.start()));
       },
       "host-coordinator-start-failed:Wayfern.CompanionPresentationCoordinatorFailure.pointerInteractionObservation",
       HostLifecycle::failed, false, true},
      {"cancelled before start",
       [&](CompanionHostHarness&, CompanionHost& host) { return kindOf(host.cancelBeforeStart()); },
       "host-cancelled-before-start", HostLifecycle::stopped, false, false},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    CompanionHostHarness world;
    auto host = world.makeHost();
    const auto failure = path.end(world, *host);
    EXPECT_EQ(failure, path.coordinatorFailureReturned ? std::optional(CompanionHostFailure::Case::coordinator)
                                                       : std::nullopt);
    EXPECT_EQ(host->lifecycle(), path.lifecycle);
    EXPECT_EQ(world.endings(), std::vector<std::string>{path.ending});
    std::vector<std::string> relayCalls;
    if (path.registered) relayCalls.push_back(registerOf(world));
    relayCalls.push_back(cancelOf(world));
    EXPECT_EQ(world.relay->calls, relayCalls);

    // A host that ended has done so for good: nothing asked of it later ends the page again.
    world.run(host->start());
    world.run(host->stop());
    world.run(host->stopForTermination(Evidence::windowClosed));
    (void)host->takeCoordinatorFailure();
    (void)host->cancelBeforeStart();
    EXPECT_EQ(world.endings(), std::vector<std::string>{path.ending});
    EXPECT_EQ(host->lifecycle(), path.lifecycle);
  }
}

TEST(CompanionHostEndingTest, AFailedStartReportsOnlyOnceTheCoordinatorRetiredItsPanel) {
  CompanionHostHarness world;
  auto host = world.makeHost();
  world.presenter->replies.tileCloses.holdNext();
  world.sources.pointer->subscriptions.answerNext(
      std::unexpected(PrimaryPointerInteractionFailure::globalMonitorRegistrationFailed));
  auto starting = world.launch(host->start());
  ASSERT_FALSE(foundation::test_support::isReady(starting));
  EXPECT_EQ(host->lifecycle(), HostLifecycle::starting);
  EXPECT_EQ(world.endings(), std::vector<std::string>{});
  EXPECT_EQ(world.relay->calls, std::vector<std::string>{cancelOf(world)}) << "the preparation is cancelled first";

  world.presenter->replies.tileCloses.held().release({});
  world.poll();
  ASSERT_TRUE(foundation::test_support::isReady(starting));
  auto outcome = starting.get();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), CompanionHostFailure::coordinator(CoordinatorFailure::pointerInteractionObservation(
                                 PrimaryPointerInteractionFailure::globalMonitorRegistrationFailed)));
  EXPECT_EQ(host->lifecycle(), HostLifecycle::failed);
  EXPECT_EQ(world.endings().size(), 1u);
}

// The relay hears only of a source kept for this activation, and a host without a relay still ends.
TEST(CompanionHostEndingTest, TheRelayIsAskedOnlyForWhatTheHostHas) {
  struct Case {
    std::string name;
    bool withSource;
    bool withRelay;
    std::vector<std::string> (*expected)(const CompanionHostHarness&);
  };
  const std::vector<Case> cases{
      {"source and relay", true, true,
       [](const CompanionHostHarness& w) { return std::vector<std::string>{registerOf(w), cancelOf(w)}; }},
      {"relay without a source", false, true,
       [](const CompanionHostHarness& w) { return std::vector<std::string>{cancelOf(w)}; }},
      {"source without a relay", true, false, [](const CompanionHostHarness&) { return std::vector<std::string>{}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionHostHarness world;
    if (!c.withSource) world.preparationSource.reset();
    auto recorded = world.relay;
    if (!c.withRelay) world.relay.reset();
    auto host = world.makeHost();
    ASSERT_TRUE(world.run(host->start()).has_value());
    ASSERT_TRUE(world.run(host->stop()).has_value());
    EXPECT_EQ(recorded->calls, c.expected(world));
    EXPECT_EQ(world.endings(), std::vector<std::string>{"host-user-close-succeeded"});
  }
}

// A stop keeps the host alive until it ends, though the last other reference goes while it waits.
TEST(CompanionHostEndingTest, AHostReleasedWhileItStopsStillEndsItsPageOnce) {
  CompanionHostHarness world;
  auto host = world.makeHost();
  ASSERT_TRUE(world.run(host->start()).has_value());
  world.presenter->replies.tileCloses.holdNext();
  auto stopping = world.launch(host->stop());
  std::weak_ptr<CompanionHost> watched = host;
  host.reset();
  EXPECT_FALSE(watched.expired()) << "the waiting stop holds the host";
  world.presenter->replies.tileCloses.held().release({});
  world.poll();
  ASSERT_TRUE(foundation::test_support::isReady(stopping));
  EXPECT_TRUE(stopping.get().has_value());
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(world.endings(), std::vector<std::string>{"host-user-close-succeeded"});
}

}  // namespace
}  // namespace wayfern
