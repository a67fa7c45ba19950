#include "app/companion/presentation/drag_and_spaces/companion_fullscreen_exit_resolution.hpp"

#include <gtest/gtest.h>

#include "app/companion/presentation/drag_and_spaces/testing/companion_drag_and_spaces_test_values.hpp"

namespace companion_drag_tests {
namespace {

using Requirement = CompanionFullscreenExitGeometryEvidenceRequirement;
using Verdict = CompanionResolvedFullscreenExitVerdict;
using Evidence = CompanionFullscreenTileExitEvidence;

WindowSnapshot withGeometryEvidence(std::vector<WindowEvidence> evidence) {
  auto snapshot = settledSnapshot();
  snapshot.geometry = knownFact(geometryAt(0, 0), std::move(evidence));
  return snapshot;
}

TEST(CompanionFullscreenExitResolution, AStoredWindowedTimeIsAcceptedItselfTheMomentOfTheExitLessItsLeadIsNot) {
  const auto stored = Requirement::forExitBeginning(at(5), at(20));
  EXPECT_EQ(stored, Requirement{Requirement::observedAtOrAfter{at(5)}});
  EXPECT_TRUE(stored.isSatisfiedBy(at(5)));
  EXPECT_FALSE(stored.isSatisfiedBy(at(4)));

  const auto fresh = Requirement::forExitBeginning(std::nullopt, at(20));
  const auto began = at(20) - kFullscreenExitGeometryLead;
  EXPECT_EQ(fresh, Requirement{Requirement::observedAfter{began}});
  EXPECT_FALSE(fresh.isSatisfiedBy(began));
  EXPECT_TRUE(fresh.isSatisfiedBy(began + std::chrono::milliseconds(1)));
}

TEST(CompanionFullscreenExitResolution, WindowServerTimesComeFromEveryGeometryCandidateInOrder) {
  using Source = WindowEvidenceSource;
  EXPECT_EQ(windowServerGeometryObservationDates(
                withGeometryEvidence({evidenceAt(Source::windowServer, 3), evidenceAt(Source::accessibility, 4),
                                      evidenceAt(Source::windowServer, 2)})),
            (std::vector{at(3), at(2)}));

  auto conflicted = settledSnapshot();
  conflicted.geometry = WindowFact<WindowGeometry>::conflicted{
      {{geometryAt(0, 0), {evidenceAt(Source::windowServer, 8)}},
       {geometryAt(5, 0), {evidenceAt(Source::workspace, 9), evidenceAt(Source::windowServer, 6)}}}};
  EXPECT_EQ(windowServerGeometryObservationDates(conflicted), (std::vector{at(8), at(6)}));

  auto unavailable = settledSnapshot();
  unavailable.geometry = unavailableFact<WindowGeometry>();
  EXPECT_TRUE(windowServerGeometryObservationDates(unavailable).empty());
}

TEST(CompanionFullscreenExitResolution, GeometryFromOtherSourcesNeverSatisfiesTheRequirement) {
  const Requirement requirement = Requirement::observedAfter{at(1)};
  EXPECT_FALSE(geometryEvidenceSatisfies(withGeometryEvidence({evidenceAt(WindowEvidenceSource::accessibility, 9),
                                                               evidenceAt(WindowEvidenceSource::workspace, 9)}),
                                         requirement));
  EXPECT_TRUE(geometryEvidenceSatisfies(withGeometryEvidence({evidenceAt(WindowEvidenceSource::windowServer, 0),
                                                              evidenceAt(WindowEvidenceSource::windowServer, 2)}),
                                        requirement));
}

TEST(CompanionFullscreenExitResolution, AResolvedExitFinishesClosesOrWaitsByTheSnapshot) {
  const Requirement requirement = Requirement::observedAfter{at(10)};
  const auto with = [](int geometrySeconds, WindowFact<WindowFullscreen> fullscreen,
                       WindowFact<DesktopSpacePhase> spacePhase) {
    auto snapshot = settledSnapshot(geometrySeconds);
    snapshot.fullscreen = std::move(fullscreen);
    snapshot.spacePhase = std::move(spacePhase);
    return snapshot;
  };
  const auto windowed = knownFact(WindowFullscreen::windowed);
  const auto fullscreen = knownFact(WindowFullscreen::fullscreen);
  const auto stable = knownFact(DesktopSpacePhase::stable);
  const WindowFactUnavailableReason closedReason = WindowFactUnavailableReason::targetClosed{};

  struct Case {
    const char* name;
    WindowSnapshot snapshot;
    Evidence evidence;
    Verdict expected;
  };
  const Case cases[] = {
      {"full-screen fact conflicted",
       with(11, conflictedFact(WindowFullscreen::windowed, WindowFullscreen::fullscreen), stable),
       Evidence::parentFullscreenSpaceRemoved, Verdict::fullscreenConflict{}},
      {"full-screen fact unavailable", with(11, unavailableFact<WindowFullscreen>(closedReason), stable),
       Evidence::parentFullscreenSpaceRemoved, Verdict::awaitingFullscreenFact{closedReason}},
      {"stayed full screen in its retained space", with(11, fullscreen, stable),
       Evidence::parentFullscreenSpaceRetained, Verdict::closeCompanion{}},
      {"still full screen after its space was removed", with(11, fullscreen, stable),
       Evidence::parentFullscreenSpaceRemoved, Verdict::awaitingSpaceTransition{}},
      {"full screen between spaces", with(11, fullscreen, transitioningAt({11})),
       Evidence::parentFullscreenSpaceRetained, Verdict::awaitingSpaceTransition{}},
      {"windowed with fresh geometry", with(11, windowed, stable), Evidence::parentFullscreenSpaceRetained,
       Verdict::finished{}},
      {"windowed with geometry from the exit's moment", with(10, windowed, stable),
       Evidence::parentFullscreenSpaceRemoved, Verdict::awaitingSpaceTransition{}},
      {"windowed between spaces", with(11, windowed, transitioningAt({11})), Evidence::parentFullscreenSpaceRemoved,
       Verdict::awaitingSpaceTransition{}},
      {"windowed, space unknown", with(11, windowed, unavailableFact<DesktopSpacePhase>()),
       Evidence::parentFullscreenSpaceRemoved, Verdict::awaitingSpaceTransition{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolvedFullscreenExitVerdict(c.snapshot, c.evidence, requirement), c.expected) << c.name;
  }
}

TEST(CompanionFullscreenExitResolution, TheWindowedGeometryTimeOnlyAdvancesWhileATileExists) {
  using State = CompanionFullscreenTileExitState;
  const auto twoTimes = withGeometryEvidence(
      {evidenceAt(WindowEvidenceSource::windowServer, 10), evidenceAt(WindowEvidenceSource::windowServer, 12)});
  auto transitioning = twoTimes;
  transitioning.spacePhase = transitioningAt({12});
  auto spaceConflicted = twoTimes;
  spaceConflicted.spacePhase = conflictedFact(DesktopSpacePhase::stable, DesktopSpacePhase::transitioning);
  const auto accessibilityOnly = withGeometryEvidence({evidenceAt(WindowEvidenceSource::accessibility, 30)});

  struct Case {
    const char* name;
    std::optional<WallTime> stored;
    WindowSnapshot snapshot;
    bool presentsAsTile;
    State state;
    std::optional<WallTime> expected;
  };
  const Case cases[] = {
      {"first times take the latest", std::nullopt, twoTimes, false, State::active, at(12)},
      {"an older time leaves the stored one", at(12), settledSnapshot(11), false, State::active, at(12)},
      {"a newer time replaces it", at(12), settledSnapshot(13), false, State::systemExitPending, at(13)},
      {"presenting as a tile clears it", at(12), settledSnapshot(13), true, State::active, std::nullopt},
      {"no tile", at(5), settledSnapshot(13), false, State::inactive, at(5)},
      {"between spaces", at(5), transitioning, false, State::active, at(5)},
      {"space conflicted", at(5), spaceConflicted, false, State::active, at(5)},
      {"no window-server evidence", at(5), accessibilityOnly, false, State::active, at(5)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(updatedWindowedGeometryObservedAt(c.stored, c.snapshot, c.presentsAsTile, c.state), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace companion_drag_tests
