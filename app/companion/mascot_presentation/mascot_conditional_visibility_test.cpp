#include "app/companion/mascot_presentation/mascot_conditional_visibility.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace wayfern {
namespace {

using Reason = MascotConditionalHiddenReason;

TEST(MascotConditionalVisibilityPolicy, StandsAsideForFullScreenFirstThenForTheRecliningPose) {
  struct Case {
    const char* name;
    bool fullscreen;
    MascotOverlayPose pose;
    std::optional<Reason> suppression;
  };
  const Case cases[] = {
      {"a seated figure on a window", false, MascotOverlayPose::seated, std::nullopt},
      {"a reclining figure on a window", false, MascotOverlayPose::topEdgeReclining, Reason::topEdgePose},
      {"a seated figure on a full-screen window", true, MascotOverlayPose::seated, Reason::fullscreen},
      {"a reclining figure on a full-screen window", true, MascotOverlayPose::topEdgeReclining, Reason::fullscreen},
  };
  const MascotConditionalVisibilityPolicy policy;
  for (const Case& c : cases) EXPECT_EQ(policy.suppression(c.fullscreen, c.pose), c.suppression) << c.name;
}

TEST(MascotConditionalVisibilityPolicy, OnlyTheTwoConditionalHidesStandAsideAndEveryOtherHideReturnsToVisible) {
  using Hidden = SurfaceHiddenReason;
  using Visibility = MascotConditionalVisibility;
  struct Case {
    Hidden reason;
    Visibility published;
  };
  const Case cases[] = {
      {Hidden::fullscreenMascotSuppressed, Visibility::hidden{Reason::fullscreen}},
      {Hidden::topEdgePoseSuppressed, Visibility::hidden{Reason::topEdgePose}},
      {Hidden::targetChanged, Visibility::visible{}},
      {Hidden::targetUnavailable, Visibility::visible{}},
      {Hidden::targetMinimized, Visibility::visible{}},
      {Hidden::targetNotEligible, Visibility::visible{}},
      {Hidden::targetEvidenceConflict, Visibility::visible{}},
      {Hidden::overlayOccluded, Visibility::visible{}},
      {Hidden::spaceTransition, Visibility::visible{}},
      {Hidden::presentationFailure, Visibility::visible{}},
      {Hidden::coordinationFailure, Visibility::visible{}},
      {Hidden::coordinatorStopped, Visibility::visible{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(conditionalVisibilityOfHide(c.reason), c.published) << foundation::caseName(c.reason);
  }
}

}  // namespace
}  // namespace wayfern
