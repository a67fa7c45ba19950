#include "app/companion/mascot_presentation/mascot_conditional_visibility.hpp"

#include <utility>

namespace wayfern {

SurfaceHiddenReason surfaceHiddenReason(MascotConditionalHiddenReason reason) {
  switch (reason) {
    case MascotConditionalHiddenReason::topEdgePose:
      return SurfaceHiddenReason::topEdgePoseSuppressed;
    case MascotConditionalHiddenReason::fullscreen:
      return SurfaceHiddenReason::fullscreenMascotSuppressed;
  }
  std::unreachable();
}

MascotConditionalVisibility conditionalVisibilityOfHide(SurfaceHiddenReason reason) {
  for (const auto conditional :
       {MascotConditionalHiddenReason::fullscreen, MascotConditionalHiddenReason::topEdgePose}) {
    if (surfaceHiddenReason(conditional) == reason) return MascotConditionalVisibility::hidden{conditional};
  }
  return MascotConditionalVisibility::visible{};
}

std::optional<MascotConditionalHiddenReason> MascotConditionalVisibilityPolicy::suppression(
    bool targetIsFullscreen, MascotOverlayPose pose) const {
  if (targetIsFullscreen) return MascotConditionalHiddenReason::fullscreen;
  if (pose == MascotOverlayPose::topEdgeReclining) return MascotConditionalHiddenReason::topEdgePose;
  return std::nullopt;
}

}  // namespace wayfern
