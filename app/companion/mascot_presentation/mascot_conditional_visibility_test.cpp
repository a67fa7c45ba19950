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

TEST(MascotConditionalVisibilityPolicy, EachReasonHidesTheSurfaceWithItsOwnReason) {
  EXPECT_EQ(surfaceHiddenReason(Reason::fullscreen), SurfaceHiddenReason::fullscreenMascotSuppressed);
  EXPECT_EQ(surfaceHiddenReason(Reason::topEdgePose), SurfaceHiddenReason::topEdgePoseSuppressed);
}

}  // namespace
}  // namespace wayfern
