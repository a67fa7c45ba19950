#include "app/companion/presentation/decisions/companion_desktop_presentation_gate_decision.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace wayfern {
namespace companion_desktop_gate_tests {

using Gate = CompanionDesktopPresentationGateDecision;
using ExitState = CompanionFullscreenTileExitState;
using TimePoint = std::chrono::system_clock::time_point;

const TimePoint kObservedAt{std::chrono::seconds(1'700'000'000)};

TEST(CompanionDesktopPresentationGateDecision, DecidesFromTheTileExitStateThenTheWindowedEvidence) {
  struct GateCase {
    ExitState exitState;
    std::optional<TimePoint> observedAt;
    Gate decision;
  };
  const GateCase cases[] = {
      {ExitState::inactive, std::nullopt, Gate::proceed{}},
      {ExitState::inactive, kObservedAt, Gate::proceed{}},
      {ExitState::active, kObservedAt, Gate::initiateFromStableWindowedTargetEvidence{kObservedAt}},
      {ExitState::active, std::nullopt, Gate::awaitStableWindowedTargetEvidence{}},
      {ExitState::systemExitPending, std::nullopt, Gate::beginFullscreenExitResolution{}},
      {ExitState::systemExitPending, kObservedAt, Gate::beginFullscreenExitResolution{}},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(foundation::caseName(c.exitState));
    SCOPED_TRACE(c.observedAt ? "with windowed evidence" : "without windowed evidence");
    EXPECT_EQ(Gate::decide(c.exitState, c.observedAt), c.decision);
  }
}

TEST(CompanionDesktopPresentationGateDecision, InitiationsCitingDifferentObservationsDiffer) {
  const Gate first = Gate::initiateFromStableWindowedTargetEvidence{kObservedAt};
  const Gate later = Gate::initiateFromStableWindowedTargetEvidence{kObservedAt + std::chrono::milliseconds(1)};
  EXPECT_NE(first, later);
  EXPECT_EQ(first, Gate::decide(ExitState::active, kObservedAt));
}

}  // namespace companion_desktop_gate_tests
}  // namespace wayfern
