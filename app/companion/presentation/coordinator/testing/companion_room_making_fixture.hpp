#pragma once
// The room-making scenarios' fixture: the coordinator on its harness, targets that lack room on the
// managed display in each of the three ways, and the steps and readings those scenarios share.
#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"
#include "app/companion/presentation/testing/stamped_target_observations.hpp"

namespace wayfern::companion_room_making_scenario_tests {

using companion_presentation_testing::CompanionCoordinatorHarness;
using Intent = CompanionTargetWindowGeometryIntent;
using OperationFailure = CompanionTargetWindowGeometryOperationFailure;
using ReservationFailure = CompanionTargetGeometryReservationFailure;
using Eligibility = CompanionTargetGeometryRestorationEligibility;
using Decision = CompanionInitialGeometryDecision;
using CloseOutcome = CompanionCloseGeometryOutcome;

inline AppKitGlobalRect rect(double x, double y, double width, double height) { return {{x, y, width, height}}; }

// On the managed display (0, 0, 1440, 900): a wide target at the right edge is shrunk; a narrow one is
// moved left; one whose shrink stops at the minimum width of 320 is shrunk and then moved 60 to the left.
inline const AppKitGlobalRect kWide = rect(300, 100, 1000, 600);
inline const AppKitGlobalRect kWideShrunk = rect(300, 100, 750, 600);
inline const AppKitGlobalRect kNarrow = rect(900, 100, 500, 600);
inline const AppKitGlobalRect kNarrowMoved = rect(550, 100, 500, 600);
inline const AppKitGlobalRect kCramped = rect(790, 100, 650, 600);
inline const AppKitGlobalRect kCrampedShrunk = rect(790, 100, 320, 600);
inline const AppKitGlobalRect kCrampedMoved = rect(730, 100, 320, 600);
// The operator reports the wide target's shrink at 760 rather than 750: a change to be confirmed by a
// snapshot. From there the panel still lacks 10 points: the remaining move.
inline const AppKitGlobalRect kWideReported = rect(300, 100, 760, 600);
inline const AppKitGlobalRect kWideReportedMoved = rect(290, 100, 760, 600);

// The harness's virtual clock, except that a continuous sleep of one chosen length fails as a broken timer
// would: with an error that is not a cancellation.
class SleepFailingClock final : public foundation::Clock {
 public:
  explicit SleepFailingClock(foundation::VirtualClock& clock) : clock_(clock) {}
  TimePoint now() const override { return clock_.now(); }
  foundation::ContinuousClock::time_point continuousNow() const override { return clock_.continuousNow(); }
  boost::asio::awaitable<void> sleepUntil(TimePoint deadline) override { return clock_.sleepUntil(deadline); }
  boost::asio::awaitable<void> sleepUntilContinuous(foundation::ContinuousClock::time_point deadline) override {
    if (deadline - continuousNow() == failingLength) {
      throw boost::system::system_error(boost::asio::error::fault, "the timer broke");
    }
    return clock_.sleepUntilContinuous(deadline);
  }

  foundation::ContinuousClock::duration failingLength{};

 private:
  foundation::VirtualClock& clock_;
};

class CompanionRoomMakingTest : public ::testing::Test, public CompanionCoordinatorHarness {
 protected:
  static WindowGeometry geometryOf(const AppKitGlobalRect& frame) {
    const GeometryRect& r = frame.rawValue;
    return testing::geometryAt(r.x, r.y, r.width, r.height);
  }
  // A snapshot whose target is at `frame`, every other fact as before (all known after the first).
  void observeAt(const AppKitGlobalRect& frame) { observe({.geometry = geometryOf(frame)}); }
  // Evidence stamped now: what confirms a change acknowledged earlier.
  void observeFreshlyAt(const AppKitGlobalRect& frame) {
    companion_presentation_testing::sendWindowServerFacts(target, {.geometry = geometryOf(frame)},
                                                          std::chrono::system_clock::now());
    poll();
  }
  // Started, with the target first seen at `frame`.
  void startAt(const AppKitGlobalRect& frame) {
    start();
    observeAt(frame);
  }

  std::vector<Intent> intents() const {
    std::vector<Intent> seen;
    for (const auto& operation : targetWork.zurirevi->operations) seen.push_back(operation.intent);
    return seen;
  }
  const std::optional<CompanionTargetGeometryReservation>& reservation() const {
    return coordinator->roomMaking().geometryReservation;
  }
  const CompanionInitialGeometryDecision& decision() const {
    return coordinator->roomMaking().initialGeometryLifecycle.decision();
  }
  AppKitGlobalRect panelBeside(const AppKitGlobalRect& targetFrame) const {
    return *CompanionPlacementPolicy{CompanionPlacementConfiguration::applicationValues()}.companionFrame(
        targetFrame, geometryOf(targetFrame).visibleScreenFrame);
  }
  AppKitGlobalRect panelFrame() const { return presenter->applied.back().first.layout.frame; }
  // `stop` as an operation whose result the main loop's future can hold.
  static boost::asio::awaitable<std::optional<Coordinator::Outcome<CloseOutcome>>> stopping(
      std::shared_ptr<Coordinator> coordinator) {
    co_return co_await coordinator->stop();
  }
  CloseOutcome stop() {
    auto stopped = *run(stopping(coordinator));
    EXPECT_TRUE(stopped.has_value()) << stopped.error().code();
    return stopped ? *stopped : CloseOutcome{CloseOutcome::noReservation{}};
  }
  // The operator's answer: the target went to `actual` rather than where it was asked.
  void answerElsewhere(const AppKitGlobalRect& requested, const AppKitGlobalRect& actual) {
    targetWork.zurirevi->replies.answerNext(
        std::unexpected(OperationFailure::postconditionMismatch{requested, actual}));
  }
};

inline const CompanionTargetGeometryRestorationEligibility kEligible =
    CompanionTargetGeometryRestorationEligibility::eligible{};
inline const CompanionTargetGeometryRestorationEligibility kNotAdjusted =
    CompanionTargetGeometryRestorationEligibility::notAdjusted{};

}  // namespace wayfern::companion_room_making_scenario_tests
