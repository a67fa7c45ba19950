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

std::optional<MascotConditionalHiddenReason> MascotConditionalVisibilityPolicy::suppression(
    bool targetIsFullscreen, MascotOverlayPose pose) const {
  if (targetIsFullscreen) return MascotConditionalHiddenReason::fullscreen;
  if (pose == MascotOverlayPose::topEdgeReclining) return MascotConditionalHiddenReason::topEdgePose;
  return std::nullopt;
}

}  // namespace wayfern
