#include "app/home_settings/permission_guide/presenting/permission_guide_presenting.hpp"

namespace wayfern {

std::expected<SurfaceCommandCursor, PermissionGuidePresentationFailure> admitPermissionGuideDirective(
    const SurfaceCommandCursor& cursor, const PermissionGuideSurfaceDirective& directive) {
  using Failure = PermissionGuidePresentationFailure;
  auto accepted = cursor.acceptCommandID(directive.commandID);
  if (!accepted) return std::unexpected(Failure::commandOrder{std::move(accepted).error()});
  if (directive.layer != SurfaceLayerIntent::floatingOverlay) {
    return std::unexpected(Failure::unsupportedLayer{directive.layer});
  }
  if (directive.interaction != SurfaceInteractionIntent::interactiveWithoutApplicationActivation) {
    return std::unexpected(Failure::unsupportedInteraction{});
  }
  return std::move(*accepted);
}

}  // namespace wayfern
