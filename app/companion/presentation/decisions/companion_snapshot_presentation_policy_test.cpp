#include "app/companion/presentation/decisions/companion_snapshot_presentation_policy.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/windows/observation_model/testing/observation_test_values.hpp"

namespace wayfern {
namespace companion_snapshot_policy_tests {

using Decision = CompanionSnapshotPresentationDecision;
using PolicyFailure = CompanionSnapshotPresentationFailure;
using Awaiting = CompanionSnapshotAwaitingReason;
using Mode = CompanionPresentationMode;
using Source = WindowEvidenceSource;
using Reliability = WindowEvidenceReliability;
using Outcome = std::expected<Decision, PolicyFailure>;
using Candidate = WindowFactCandidate<WindowGeometry>;
using TimePoint = std::chrono::system_clock::time_point;
using std::chrono::milliseconds;

const WindowIdentity kWindow{42, 900};
const TimePoint kT{std::chrono::seconds(1'700'000'000)};

WindowEvidence evidence(Source source, TimePoint observedAt = kT, Reliability reliability = Reliability::authoritative) {
  return WindowEvidence::fresh(source, reliability, observedAt);
}

const WindowEvidence kAccessibility = evidence(Source::accessibility);
const WindowEvidence kWindowServer = evidence(Source::windowServer, kT, Reliability::provisional);
const WindowEvidence kWorkspace = evidence(Source::workspace, kT, Reliability::provisional);
const WindowEvidence kSpace = evidence(Source::systemNotification);
const WindowGeometry kGeometry = wayfern::testing::geometryAt(100, 100);
const WindowGeometry kPrevious = wayfern::testing::geometryAt(40, 40);
const WindowGeometry kOther = wayfern::testing::geometryAt(300, 120);

template <class Value>
WindowFact<Value> known(Value value, std::vector<WindowEvidence> evidence) {
  return typename WindowFact<Value>::known{{value, std::move(evidence)}};
}

template <class Value>
WindowFact<Value> conflicted(std::vector<WindowFactCandidate<Value>> candidates) {
  return typename WindowFact<Value>::conflicted{std::move(candidates)};
}

template <class Value>
WindowFact<Value> unavailable(WindowFactUnavailableReason reason) {
  return typename WindowFact<Value>::unavailable{std::move(reason), {kAccessibility}};
}

// A live, windowed, settled, visible window with a known geometry from accessibility.
WindowSnapshot presentable() {
  WindowSnapshot snapshot = WindowSnapshot::initial(WindowObservationID::random(), kWindow);
  snapshot.revision = 1;
  snapshot.lifecycle = known(WindowLifecycle::live, {kAccessibility});
  snapshot.fullscreen = known(WindowFullscreen::windowed, {kAccessibility});
  snapshot.spacePhase = known(DesktopSpacePhase::stable, {kSpace});
  snapshot.visibility = known(WindowVisibility::orderedOnScreen, {kWindowServer});
  snapshot.geometry = known(kGeometry, {kAccessibility});
  return snapshot;
}

WindowSnapshot withGeometry(WindowFact<WindowGeometry> geometry, bool fullscreen = false) {
  WindowSnapshot snapshot = presentable();
  snapshot.geometry = std::move(geometry);
  if (fullscreen) snapshot.fullscreen = known(WindowFullscreen::fullscreen, {kAccessibility});
  return snapshot;
}

const WindowFactUnavailableReason kNotObserved = WindowFactUnavailableReason::notObserved{};

Outcome hiddenFor(SurfaceHiddenReason reason) { return Decision::hidden{reason}; }
Outcome presented(Mode mode, const WindowGeometry& geometry) { return Decision::present{mode, geometry}; }

TEST(CompanionSnapshotPresentationPolicy, FactsDecideInTheirFixedOrder) {
  const std::vector<WindowFactCandidate<WindowLifecycle>> lifecycleCandidates{
      {WindowLifecycle::live, {kAccessibility}}, {WindowLifecycle::minimized, {kWindowServer}}};
  const std::vector<WindowFactCandidate<WindowFullscreen>> fullscreenCandidates{
      {WindowFullscreen::windowed, {kAccessibility}}, {WindowFullscreen::fullscreen, {kWindowServer}}};
  const std::vector<WindowFactCandidate<DesktopSpacePhase>> spaceCandidates{
      {DesktopSpacePhase::stable, {kAccessibility}}, {DesktopSpacePhase::transitioning, {kSpace}}};
  const std::vector<WindowFactCandidate<WindowVisibility>> visibilityCandidates{
      {WindowVisibility::orderedOnScreen, {kAccessibility}}, {WindowVisibility::notOrderedOnScreen, {kWindowServer}}};
  const std::vector<std::pair<std::string, WindowFactUnavailableReason>> unusable{
      {"permission denied", WindowFactUnavailableReason::permissionDenied{Source::accessibility}},
      {"source failed", WindowFactUnavailableReason::sourceFailed{Source::windowServer}},
      {"source withdrawn",
       WindowFactUnavailableReason::sourceUnavailable{Source::accessibility,
                                                      WindowSourceUnavailabilityReason::windowServerRecordMissing{}}},
      {"target closed", WindowFactUnavailableReason::targetClosed{}}};
  struct FactCase {
    std::string name;
    std::function<void(WindowSnapshot&)> change;
    Outcome outcome;
  };
  std::vector<FactCase> cases = {
      {"everything known", [](auto&) {}, presented(Mode::desktopAttachment, kGeometry)},
      {"full screen", [](auto& s) { s.fullscreen = known(WindowFullscreen::fullscreen, {kAccessibility}); },
       presented(Mode::fullscreenTile, kGeometry)},
      {"revision 0, everything known", [](auto& s) { s.revision = 0; }, Decision::awaiting{Awaiting::initialRevision{}}},
      {"revision 0, everything conflicted or unavailable",
       [&](auto& s) {
         s.revision = 0;
         s.lifecycle = conflicted(lifecycleCandidates);
         s.fullscreen = unavailable<WindowFullscreen>(WindowFactUnavailableReason::targetClosed{});
         s.geometry = conflicted<WindowGeometry>({});
       },
       Decision::awaiting{Awaiting::initialRevision{}}},
      {"a conflicted lifecycle", [&](auto& s) { s.lifecycle = conflicted(lifecycleCandidates); },
       std::unexpected(PolicyFailure::lifecycleConflict{kWindow})},
      {"minimized and not on screen",
       [](auto& s) {
         s.lifecycle = known(WindowLifecycle::minimized, {kAccessibility});
         s.visibility = known(WindowVisibility::notOrderedOnScreen, {kWindowServer});
       },
       hiddenFor(SurfaceHiddenReason::targetMinimized)},
      {"closed", [](auto& s) { s.lifecycle = known(WindowLifecycle::closed, {kAccessibility}); },
       hiddenFor(SurfaceHiddenReason::targetUnavailable)},
      {"its process ended", [](auto& s) { s.lifecycle = known(WindowLifecycle::processTerminated, {kWorkspace}); },
       hiddenFor(SurfaceHiddenReason::targetUnavailable)},
      {"lifecycle not observed, full screen conflicted",
       [&](auto& s) {
         s.lifecycle = unavailable<WindowLifecycle>(kNotObserved);
         s.fullscreen = conflicted(fullscreenCandidates);
       },
       Decision::awaiting{Awaiting::lifecycle{kNotObserved}}},
      {"a conflicted full-screen fact", [&](auto& s) { s.fullscreen = conflicted(fullscreenCandidates); },
       std::unexpected(PolicyFailure::fullscreenConflict{kWindow})},
      {"full screen not observed", [](auto& s) { s.fullscreen = unavailable<WindowFullscreen>(kNotObserved); },
       Decision::awaiting{Awaiting::fullscreen{kNotObserved}}},
      {"transitioning, not on screen and a conflicted geometry",
       [](auto& s) {
         s.spacePhase = known(DesktopSpacePhase::transitioning, {kSpace});
         s.visibility = known(WindowVisibility::notOrderedOnScreen, {kWindowServer});
         s.geometry = conflicted<WindowGeometry>({});
       },
       Decision::awaiting{Awaiting::spaceTransition{}}},
      {"a conflicted space phase", [&](auto& s) { s.spacePhase = conflicted(spaceCandidates); },
       std::unexpected(PolicyFailure::spacePhaseConflict{kWindow})},
      {"space phase not observed", [](auto& s) { s.spacePhase = unavailable<DesktopSpacePhase>(kNotObserved); },
       Decision::awaiting{Awaiting::spacePhase{kNotObserved}}},
      {"a conflicted visibility", [&](auto& s) { s.visibility = conflicted(visibilityCandidates); },
       std::unexpected(PolicyFailure::visibilityConflict{kWindow})},
      {"visibility not observed", [](auto& s) { s.visibility = unavailable<WindowVisibility>(kNotObserved); },
       Decision::awaiting{Awaiting::visibility{kNotObserved}}},
      {"not on screen", [](auto& s) { s.visibility = known(WindowVisibility::notOrderedOnScreen, {kWindowServer}); },
       hiddenFor(SurfaceHiddenReason::targetUnavailable)},
      {"geometry not observed", [](auto& s) { s.geometry = unavailable<WindowGeometry>(kNotObserved); },
       Decision::awaiting{Awaiting::geometry{kNotObserved}}},
  };
  for (const auto& [why, reason] : unusable) {
    cases.push_back({"lifecycle: " + why, [=](auto& s) { s.lifecycle = unavailable<WindowLifecycle>(reason); },
                     hiddenFor(SurfaceHiddenReason::targetUnavailable)});
    cases.push_back({"full screen: " + why,
                     [=](auto& s) { s.fullscreen = unavailable<WindowFullscreen>(reason); },
                     hiddenFor(SurfaceHiddenReason::targetUnavailable)});
    cases.push_back({"space phase: " + why,
                     [=](auto& s) { s.spacePhase = unavailable<DesktopSpacePhase>(reason); },
                     hiddenFor(SurfaceHiddenReason::targetUnavailable)});
    cases.push_back({"visibility: " + why,
                     [=](auto& s) { s.visibility = unavailable<WindowVisibility>(reason); },
                     hiddenFor(SurfaceHiddenReason::targetUnavailable)});
    cases.push_back({"geometry: " + why, [=](auto& s) { s.geometry = unavailable<WindowGeometry>(reason); },
                     hiddenFor(SurfaceHiddenReason::targetUnavailable)});
  }
  for (const FactCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSnapshot snapshot = presentable();
    c.change(snapshot);
    CompanionSnapshotPresentationPolicy policy;
    EXPECT_EQ(policy.decision(snapshot, std::nullopt), c.outcome);
  }
}

// The policy with a pointer held on the target, or not.
CompanionSnapshotPresentationPolicy policyWithPointer(bool pointerHeld) {
  CompanionSnapshotPresentationPolicy policy;
  if (pointerHeld) policy.geometryFusion().beginTargetPointerInteraction();
  return policy;
}

TEST(CompanionSnapshotPresentationPolicy, AKnownGeometryMovesTheCompanionOnlyWithFreshAccessibilityEvidence) {
  const WindowEvidence serverLater = evidence(Source::windowServer, kT + milliseconds(40));
  struct KnownCase {
    const char* name;
    std::vector<WindowEvidence> evidence;
    bool fullscreen;
    std::optional<WindowGeometry> previous;
    bool pointerHeld;
    Outcome outcome;
    std::optional<TimePoint> latestPointerGeometryAfter;
  };
  const KnownCase cases[] = {
      {"windowed, window server only", {kWindowServer}, false, kPrevious, false,
       presented(Mode::desktopAttachment, kPrevious), std::nullopt},
      {"windowed, no evidence", {}, false, kPrevious, false, presented(Mode::desktopAttachment, kPrevious),
       std::nullopt},
      {"windowed, accessibility", {kAccessibility}, false, kPrevious, false,
       presented(Mode::desktopAttachment, kGeometry), std::nullopt},
      {"windowed, window server only, never presented", {kWindowServer}, false, std::nullopt, false,
       presented(Mode::desktopAttachment, kGeometry), std::nullopt},
      {"windowed, window server only, pointer held", {serverLater, kWorkspace}, false, kPrevious, true,
       presented(Mode::desktopAttachment, kGeometry), kT + milliseconds(40)},
      {"full screen, window server only", {kWindowServer}, true, kPrevious, false,
       presented(Mode::fullscreenTile, kGeometry), std::nullopt},
      {"full screen, pointer held", {serverLater}, true, kPrevious, true, presented(Mode::fullscreenTile, kGeometry),
       std::nullopt},
  };
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSnapshotPresentationPolicy policy = policyWithPointer(c.pointerHeld);
    EXPECT_EQ(policy.decision(withGeometry(known(kGeometry, c.evidence), c.fullscreen), c.previous), c.outcome);
    EXPECT_EQ(policy.latestPointerGeometryObservedAt(), c.latestPointerGeometryAfter);
  }
}

TEST(CompanionSnapshotPresentationPolicy, AccessibilityFramesOlderThanThePointersLastWindowServerFrameAreStale) {
  struct StaleCase {
    const char* name;
    milliseconds accessibilityAfterPointerFrame;
    bool adopted;
  };
  const StaleCase cases[] = {
      {"read before the pointer's frame", milliseconds(-1), false},
      {"read at the same time", milliseconds(0), true},
      {"read after", milliseconds(30), true},
  };
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSnapshotPresentationPolicy policy = policyWithPointer(true);
    const WindowSnapshot dragged = withGeometry(known(kOther, {evidence(Source::windowServer, kT)}));
    ASSERT_EQ(policy.decision(dragged, kPrevious), presented(Mode::desktopAttachment, kOther));
    policy.geometryFusion().endTargetPointerInteraction();

    const WindowSnapshot read =
        withGeometry(known(kGeometry, {evidence(Source::accessibility, kT + c.accessibilityAfterPointerFrame)}));
    EXPECT_EQ(policy.decision(read, kOther), presented(Mode::desktopAttachment, c.adopted ? kGeometry : kOther));
    EXPECT_EQ(policy.latestPointerGeometryObservedAt(), kT);
  }
}

TEST(CompanionSnapshotPresentationPolicy, ThePointersNewestWindowServerFrameNeverMovesBack) {
  CompanionSnapshotPresentationPolicy policy = policyWithPointer(true);
  policy.decision(withGeometry(known(kOther, {evidence(Source::windowServer, kT)})), kPrevious);
  policy.decision(withGeometry(known(kGeometry, {evidence(Source::windowServer, kT - milliseconds(200))})), kOther);
  EXPECT_EQ(policy.latestPointerGeometryObservedAt(), kT);
}

TEST(CompanionSnapshotPresentationPolicy, AKnownGeometryFromBothSourcesBecomesTheFusionBaseline) {
  struct BaselineCase {
    const char* name;
    std::vector<WindowEvidence> evidence;
    bool adopted;
  };
  const BaselineCase cases[] = {
      {"both sources", {kAccessibility, kWindowServer}, true},
      {"accessibility only", {kAccessibility}, false},
  };
  for (const BaselineCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSnapshotPresentationPolicy policy;
    policy.decision(withGeometry(known(kGeometry, c.evidence)), std::nullopt);
    EXPECT_EQ(policy.geometryFusion().baseline().has_value(), c.adopted);
  }
}

Candidate candidate(const WindowGeometry& geometry, std::vector<WindowEvidence> evidence) {
  return {geometry, std::move(evidence)};
}

TEST(CompanionSnapshotPresentationPolicy, AConflictedGeometryIsSettledByTheResolutionRulesInOrder) {
  const Candidate fromAccessibility = candidate(kGeometry, {kAccessibility});
  const Candidate fromWindowServer = candidate(kOther, {kWindowServer});
  const Candidate fromWorkspace = candidate(wayfern::testing::geometryAt(500, 500), {kWorkspace});
  const Candidate atPrevious = candidate(kPrevious, {kWorkspace});
  const WindowEvidence provisionalAccessibility = evidence(Source::accessibility, kT, Reliability::provisional);
  const WindowEvidence oldAccessibility = evidence(Source::accessibility, kT - milliseconds(100));
  struct ConflictCase {
    const char* name;
    std::vector<Candidate> candidates;
    bool fullscreen;
    std::optional<WindowGeometry> previous;
    bool pointerHeld;
    Outcome outcome;
    // A pointer interaction recorded a window-server frame at kT before this snapshot.
    bool pointerFrameBefore = false;
  };
  const ConflictCase cases[] = {
      {"never presented: the one window-server candidate", {fromAccessibility, fromWindowServer}, false, std::nullopt,
       false, presented(Mode::desktopAttachment, kOther)},
      {"pointer held: the one window-server candidate", {fromAccessibility, fromWindowServer}, false, kPrevious, true,
       presented(Mode::desktopAttachment, kOther)},
      {"full screen, never presented: the one window-server candidate", {fromAccessibility, fromWindowServer}, true,
       std::nullopt, false, presented(Mode::fullscreenTile, kOther)},
      {"windowed, no accessibility: stays at the previous geometry", {fromWorkspace, fromWindowServer}, false, kPrevious,
       false, presented(Mode::desktopAttachment, kPrevious)},
      {"windowed, one accessibility candidate", {fromWindowServer, fromAccessibility}, false, kPrevious, false,
       presented(Mode::desktopAttachment, kGeometry)},
      {"windowed, never presented, one accessibility candidate and no window server", {fromWorkspace, fromAccessibility},
       false, std::nullopt, false, presented(Mode::desktopAttachment, kGeometry)},
      {"two accessibility candidates, one authoritative",
       {candidate(kOther, {provisionalAccessibility}), candidate(kGeometry, {kAccessibility})}, false, std::nullopt,
       false, presented(Mode::desktopAttachment, kGeometry)},
      {"full screen, one accessibility candidate and no window server", {fromWorkspace, fromAccessibility}, true,
       kPrevious, false, presented(Mode::fullscreenTile, kGeometry)},
      {"the candidate equal to the previous geometry", {fromWorkspace, atPrevious}, false, kPrevious, false,
       presented(Mode::desktopAttachment, kPrevious)},
      {"nothing settles it, never presented", {fromWorkspace, atPrevious}, false, std::nullopt, false,
       std::unexpected(PolicyFailure::geometryConflict{kWindow, {fromWorkspace, atPrevious}})},
      {"nothing settles it, no candidate equals the previous geometry", {fromWorkspace, fromWorkspace}, false, kOther,
       false, std::unexpected(PolicyFailure::geometryConflict{kWindow, {fromWorkspace, fromWorkspace}})},
      {"no candidates at all", {}, false, std::nullopt, false,
       std::unexpected(PolicyFailure::geometryConflict{kWindow, {}})},
      {"two window-server candidates, never presented, one authoritative",
       {candidate(kOther, {kWindowServer}), candidate(kGeometry, {evidence(Source::windowServer)})}, false,
       std::nullopt, false, presented(Mode::desktopAttachment, kGeometry)},
      {"windowed, one stale accessibility candidate is kept from moving the companion",
       {candidate(kGeometry, {oldAccessibility}), fromWorkspace}, false, kPrevious, false,
       presented(Mode::desktopAttachment, kPrevious), true},
  };
  for (const ConflictCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSnapshotPresentationPolicy policy = policyWithPointer(c.pointerHeld);
    if (c.pointerFrameBefore) {
      policy.geometryFusion().beginTargetPointerInteraction();
      policy.decision(withGeometry(known(kOther, {kWindowServer})), kPrevious);
      policy.geometryFusion().endTargetPointerInteraction();
    }
    EXPECT_EQ(policy.decision(withGeometry(conflicted(c.candidates), c.fullscreen), c.previous), c.outcome);
    EXPECT_FALSE(policy.geometryFusion().baseline()) << "no baseline outside the fusion's own conflicts";
  }
}

TEST(CompanionSnapshotPresentationPolicy, AFullScreenConflictOfOneAccessibilityAndOneWindowServerCandidateIsFused) {
  CompanionSnapshotPresentationPolicy policy;
  const WindowGeometry accessibilityFrame = wayfern::testing::geometryAt(100, 100, 800, 600);
  const WindowGeometry serverFrame = wayfern::testing::geometryAt(100, 75, 800, 625);
  const auto first = policy.decision(
      withGeometry(conflicted<WindowGeometry>({candidate(accessibilityFrame, {kAccessibility}),
                                               candidate(serverFrame, {kWindowServer})}),
                   true),
      kPrevious);
  EXPECT_EQ(first, presented(Mode::fullscreenTile, accessibilityFrame));
  ASSERT_TRUE(policy.geometryFusion().baseline());

  // The window server again within tolerance of its baseline, accessibility somewhere else: the baseline's
  // accessibility frame.
  const WindowGeometry serverAgain = wayfern::testing::geometryAt(101, 75, 800, 625);
  const auto second = policy.decision(
      withGeometry(conflicted<WindowGeometry>({candidate(kOther, {kAccessibility}),
                                               candidate(serverAgain, {kWindowServer})}),
                   true),
      kPrevious);
  ASSERT_TRUE(second.has_value());
  const auto* present = std::get_if<Decision::present>(&second->value);
  ASSERT_NE(present, nullptr);
  EXPECT_EQ(present->geometry.frame, accessibilityFrame.frame);

  // An unexplained window-server move keeps the previous geometry and awaits a confirmation.
  const auto third = policy.decision(
      withGeometry(conflicted<WindowGeometry>({candidate(accessibilityFrame, {kAccessibility}),
                                               candidate(wayfern::testing::geometryAt(400, 75, 800, 625),
                                                         {kWindowServer})}),
                   true),
      kPrevious);
  EXPECT_EQ(third, presented(Mode::fullscreenTile, kPrevious));
  EXPECT_TRUE(policy.geometryFusion().isAwaitingInteractionConfirmation());
}

// Windowed, after both sources agreed on a frame: the window server's frame of a move comes before
// accessibility reads it. Explained by an accessibility move pulse (before or after it), the companion
// follows the window server's frame at once; unexplained, it stays with accessibility's and waits.
TEST(CompanionSnapshotPresentationPolicy, AWindowedMoveExplainedByAPulseFollowsTheWindowServerFrameAtOnce) {
  const WindowGeometry agreed = wayfern::testing::geometryAt(100, 100, 800, 600);
  const WindowGeometry moved = wayfern::testing::geometryAt(260, 100, 800, 600);
  const WindowGeometry narrowed = wayfern::testing::geometryAt(100, 100, 650, 600);
  const WindowGeometry elsewhere = wayfern::testing::geometryAt(500, 300, 800, 600);
  const WindowEvidence serverNow = evidence(Source::windowServer, kT);
  enum class Pulse { none, before, after, long_before };
  struct FollowCase {
    const char* name;
    WindowGeometry server;
    WindowGeometry accessibility;
    Pulse pulse;
    WindowGeometry shown;
    bool awaiting;
  };
  const FollowCase cases[] = {
      {"moved, the pulse already in", moved, agreed, Pulse::before, moved, false},
      {"narrowed, the pulse already in", narrowed, agreed, Pulse::before, narrowed, false},
      {"moved, no pulse: accessibility's frame, waiting", moved, agreed, Pulse::none, agreed, true},
      {"moved, the pulse long before: unexplained", moved, agreed, Pulse::long_before, agreed, true},
      {"moved, the pulse after: the snapshot again follows", moved, agreed, Pulse::after, moved, false},
      {"the window server at the agreed frame: accessibility's newer frame", agreed, elsewhere, Pulse::none, elsewhere,
       false},
  };
  for (const FollowCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionSnapshotPresentationPolicy policy;
    ASSERT_TRUE(policy.decision(withGeometry(known(agreed, {kAccessibility, serverNow})), kPrevious));
    if (c.pulse == Pulse::before) policy.geometryFusion().recordInteractionPulse(evidence(Source::accessibility, kT));
    if (c.pulse == Pulse::long_before) {
      policy.geometryFusion().recordInteractionPulse(evidence(Source::accessibility, kT - std::chrono::seconds(1)));
    }
    const auto snapshot = withGeometry(conflicted<WindowGeometry>(
        {candidate(c.accessibility, {kAccessibility}), candidate(c.server, {serverNow})}));
    auto decided = policy.decision(snapshot, agreed);
    if (c.pulse == Pulse::after) {
      ASSERT_TRUE(policy.geometryFusion().recordInteractionPulse(evidence(Source::accessibility, kT)))
          << "the move did not wait for its explanation";
      decided = policy.decision(snapshot, agreed);
    }
    ASSERT_TRUE(decided.has_value());
    const auto* present = std::get_if<Decision::present>(&decided->value);
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(present->geometry.frame, c.shown.frame);
    EXPECT_EQ(policy.geometryFusion().isAwaitingInteractionConfirmation(), c.awaiting);
  }
}

TEST(CompanionSnapshotPresentationPolicy, AFailedEvaluationChangesNothing) {
  CompanionSnapshotPresentationPolicy policy = policyWithPointer(true);
  const Candidate fromWorkspace = candidate(kOther, {kWorkspace});
  EXPECT_FALSE(policy.decision(withGeometry(conflicted<WindowGeometry>({fromWorkspace, fromWorkspace})), std::nullopt)
                   .has_value());
  EXPECT_FALSE(policy.latestPointerGeometryObservedAt());
  EXPECT_FALSE(policy.geometryFusion().baseline());
}

}  // namespace companion_snapshot_policy_tests
}  // namespace wayfern
