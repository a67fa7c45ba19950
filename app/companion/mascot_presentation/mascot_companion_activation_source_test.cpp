#include "app/companion/mascot_presentation/mascot_companion_activation_source.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/companion/mascot_presentation/testing/mascot_surface_test_values.hpp"

namespace wayfern {
namespace {

using namespace wayfern::testing;
using ActivationFailure = MascotCompanionActivationSourceFailure;
using Visibility = MascotConditionalVisibility;

const Visibility kShown = Visibility::visible{};
const Visibility kStandingAsideForFullscreen = Visibility::hidden{MascotConditionalHiddenReason::fullscreen};

void showMascot(TargetedMascotSurface& t) {
  ASSERT_TRUE(t.model.makeVisibleDirective(kMascotPanelFrame, SurfaceLayerIntent::floatingOverlay,
                                           SurfaceInteractionIntent::interactiveWithoutApplicationActivation));
}

TEST(MascotCompanionActivationSource, IsWhatTheOverlayShowsOrTheTargetTheSurfaceHolds) {
  struct Case {
    const char* name;
    std::function<void(TargetedMascotSurface&)> arrange;
    Visibility visibility;
  };
  const Case cases[] = {
      {"shown: the visible directive's target", showMascot, kShown},
      {"standing aside for full screen, nothing on screen: the targeted surface", {}, kStandingAsideForFullscreen},
      {"standing aside for the reclining pose after being shown", showMascot,
       Visibility::hidden{MascotConditionalHiddenReason::topEdgePose}},
  };
  for (const Case& c : cases) {
    TargetedMascotSurface t;
    if (c.arrange) c.arrange(t);
    const auto source = makeCompanionActivationSource(c.visibility, MascotSurfaceReading::of(t.model));
    ASSERT_TRUE(source.has_value()) << c.name;
    EXPECT_EQ(source->target.snapshotToken, t.target.snapshotToken) << c.name;
    EXPECT_EQ(source->target.evaluation, t.evaluation) << c.name;
    EXPECT_EQ(source->snapshot, t.snapshot) << c.name;
  }
}

TEST(MascotCompanionActivationSource, RefusesAnInconsistentMascotWithTheReason) {
  struct Case {
    const char* name;
    std::function<void(TargetedMascotSurface&)> arrange;
    Visibility visibility;
    std::function<ActivationFailure(const TargetedMascotSurface&)> failure;
  };
  const Case cases[] = {
      {"shown before, now hidden for occlusion",
       [](TargetedMascotSurface& t) {
         showMascot(t);
         ASSERT_TRUE(t.model.makeHiddenDirective(SurfaceHiddenReason::overlayOccluded));
       },
       kShown, [](const TargetedMascotSurface&) { return ActivationFailure::visibleDirectiveMissing{}; }},
      {"targeted but never shown", {}, kShown,
       [](const TargetedMascotSurface&) { return ActivationFailure::visibleDirectiveMissing{}; }},
      {"standing aside while the surface resolves a new selection",
       [](TargetedMascotSurface& t) {
         ASSERT_TRUE(t.model.beginSelection(mascotEvaluationOf(mascotSelection(2), 2)).has_value());
       },
       kStandingAsideForFullscreen,
       [](const TargetedMascotSurface&) {
         return ActivationFailure::conditionallyHiddenTargetMissing{MascotPresentationPhase::resolving};
       }},
      {"standing aside while the target is unavailable",
       [](TargetedMascotSurface& t) {
         ASSERT_TRUE(t.model.markUnavailable(mascotEvaluationOf(t.selectionID, 2),
                                             MascotPresentationUnavailableReason::target{
                                                 MascotTargetUnavailableReason::targetMinimized{kMascotWindow}},
                                             {kMascotEvidence}, std::nullopt));
       },
       kStandingAsideForFullscreen,
       [](const TargetedMascotSurface&) {
         return ActivationFailure::conditionallyHiddenTargetMissing{MascotPresentationPhase::unavailable};
       }},
  };
  for (const Case& c : cases) {
    TargetedMascotSurface t;
    if (c.arrange) c.arrange(t);
    const auto source = makeCompanionActivationSource(c.visibility, MascotSurfaceReading::of(t.model));
    ASSERT_FALSE(source.has_value()) << c.name;
    EXPECT_EQ(source.error(), c.failure(t)) << c.name;
  }
}

TEST(MascotCompanionActivationSource, RefusesASnapshotThatIsNotTheTargetsEvenWhereTheSurfaceLetsItPass) {
  // The surface compares no geometry revision when it accepts a target; the source compares all four.
  TargetedMascotSurface t;
  WindowSnapshot regrown = mascotSnapshotOf(t.observation, 4);
  MascotPresentationTarget target = mascotTargetOf(mascotEvaluationOf(t.selectionID, 2), regrown);
  regrown.geometryRevision = {9};
  ASSERT_TRUE(t.model.presentTarget(target, regrown).has_value());
  const auto source = makeCompanionActivationSource(kStandingAsideForFullscreen, MascotSurfaceReading::of(t.model));
  ASSERT_FALSE(source.has_value());
  EXPECT_EQ(source.error(),
            ActivationFailure(ActivationFailure::snapshotTokenMismatch{target.snapshotToken, WindowSnapshotToken::of(regrown)}));
}

TEST(MascotCompanionActivationSource, RefusesReadingsWithoutTheSnapshotTheirTargetNeeds) {
  TargetedMascotSurface t;
  showMascot(t);
  const MascotSurfaceDirective shown = *t.model.directive();
  const WindowSnapshot newer = mascotSnapshotOf(t.observation, 4);
  const std::optional<WindowSnapshot> none;
  const std::optional<MascotSurfaceDirective> noDirective;
  const MascotPresentationState targeted = MascotPresentationState::targeted{t.target};
  const std::optional<MascotSurfaceDirective> directive = shown;
  const std::optional<WindowSnapshot> snapshot = t.snapshot;
  const std::optional<WindowSnapshot> newerSnapshot = newer;
  struct Case {
    const char* name;
    Visibility visibility;
    MascotSurfaceReading reading;
    ActivationFailure failure;
  };
  const Case cases[] = {
      {"standing aside without a snapshot", kStandingAsideForFullscreen, {targeted, none, noDirective, none},
       ActivationFailure::conditionallyHiddenSnapshotMissing{}},
      {"standing aside with a newer snapshot", kStandingAsideForFullscreen,
       {targeted, newerSnapshot, noDirective, none},
       ActivationFailure::snapshotTokenMismatch{t.target.snapshotToken, WindowSnapshotToken::of(newer)}},
      {"shown without the directive's snapshot", kShown, {targeted, snapshot, directive, none},
       ActivationFailure::directiveSnapshotMissing{}},
      {"shown with a directive snapshot one revision newer", kShown, {targeted, snapshot, directive, newerSnapshot},
       ActivationFailure::snapshotTokenMismatch{t.target.snapshotToken, WindowSnapshotToken::of(newer)}},
  };
  for (const Case& c : cases) {
    const auto source = makeCompanionActivationSource(c.visibility, c.reading);
    ASSERT_FALSE(source.has_value()) << c.name;
    EXPECT_EQ(source.error(), c.failure) << c.name;
  }
}

}  // namespace
}  // namespace wayfern
