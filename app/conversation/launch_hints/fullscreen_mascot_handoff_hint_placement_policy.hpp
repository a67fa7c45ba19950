#pragma once
// Where the full-screen hand-off card goes: 352 x 72 points in the top-right corner of the visible frame
// of the screen that holds the mascot's target window, 16 points in from its top and right edges.
#include <expected>

#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct FullscreenMascotHandoffHintPlacementFailure {
  // A component is not finite, or the width or height is not above zero.
  OBSERVATION_CASE(invalidVisibleScreenFrame, AppKitGlobalRect visibleScreenFrame;);
  // The card and its insets do not fit.
  OBSERVATION_CASE(insufficientVisibleScreenSpace, AppKitGlobalRect visibleScreenFrame; GeometryPoint requiredSize;
                   double edgeInset = 0;);
  OBSERVATION_CASES(FullscreenMascotHandoffHintPlacementFailure, invalidVisibleScreenFrame,
                    insufficientVisibleScreenSpace);
};

struct FullscreenMascotHandoffHintPlacementPolicy {
  static constexpr double kWidth = 352;
  static constexpr double kHeight = 72;
  static constexpr double kEdgeInset = 16;

  // The card's frame (bottom-left global space), on whole points.
  std::expected<AppKitGlobalRect, FullscreenMascotHandoffHintPlacementFailure> frame(
      const AppKitGlobalRect& visibleScreenFrame) const;
};

}  // namespace wayfern
