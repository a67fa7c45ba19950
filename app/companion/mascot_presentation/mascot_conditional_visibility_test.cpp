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
  using ConditionalVisibility = MascotConditionalVisibility;
  struct Case {
    Hidden reason;
    ConditionalVisibility published;
  };
  const Case cases[] = {
      {Hidden::fullscreenMascotSuppressed, ConditionalVisibility::hidden{Reason::fullscreen}},
      {Hidden::topEdgePoseSuppressed, ConditionalVisibility::hidden{Reason::topEdgePose}},
      {Hidden::targetChanged, ConditionalVisibility::visible{}},
      {Hidden::targetUnavailable, ConditionalVisibility::visible{}},
      {Hidden::targetMinimized, ConditionalVisibility::visible{}},
      {Hidden::targetNotEligible, ConditionalVisibility::visible{}},
      {Hidden::targetEvidenceConflict, ConditionalVisibility::visible{}},
      {Hidden::overlayOccluded, ConditionalVisibility::visible{}},
      {Hidden::spaceTransition, ConditionalVisibility::visible{}},
      {Hidden::presentationFailure, ConditionalVisibility::visible{}},
      {Hidden::coordinationFailure, ConditionalVisibility::visible{}},
      {Hidden::coordinatorStopped, ConditionalVisibility::visible{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(conditionalVisibilityOfHide(c.reason), c.published) << foundation::caseName(c.reason);
  }
}

}  // namespace
}  // namespace wayfern
