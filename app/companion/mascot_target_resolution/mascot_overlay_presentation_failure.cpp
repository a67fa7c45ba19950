#include "app/companion/mascot_target_resolution/mascot_overlay_presentation_failure.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(MascotOverlayPresentationFailure, MascotOverlayPresentationFailure::Case);

std::optional<MascotOverlayFrameViolation> mascotOverlayFrameViolation(const GeometryRect& frame) {
  const double values[] = {
      frame.minX(), frame.minY(), frame.maxX(), frame.maxY(), frame.standardizedWidth(), frame.standardizedHeight()};
  if (std::ranges::any_of(values, [](double value) { return !std::isfinite(value); })) {
    return MascotOverlayFrameViolation::nonFinite;
  }
  if (!(frame.standardizedWidth() > 0) || !(frame.standardizedHeight() > 0)) {
    return MascotOverlayFrameViolation::nonPositiveSize;
  }
  return std::nullopt;
}

std::uint64_t collectionBehaviorBit(MascotOverlayCollectionBehaviorRequirement requirement) {
  using Requirement = MascotOverlayCollectionBehaviorRequirement;
  switch (requirement) {
    case Requirement::allSpaces:
      return 1;
    case Requirement::allApplications:
      return std::uint64_t{1} << 18;
    case Requirement::transient:
      return std::uint64_t{1} << 3;
    case Requirement::ignoredInWindowCycle:
      return std::uint64_t{1} << 6;
    case Requirement::fullscreenAuxiliary:
      return std::uint64_t{1} << 8;
  }
  std::unreachable();
}

std::optional<MascotOverlayCollectionBehaviorRequirement> firstMissingCollectionBehavior(std::uint64_t actualBits) {
  using Requirement = MascotOverlayCollectionBehaviorRequirement;
  for (const Requirement requirement : {Requirement::allSpaces, Requirement::allApplications, Requirement::transient,
                                        Requirement::ignoredInWindowCycle, Requirement::fullscreenAuxiliary}) {
    if ((actualBits & collectionBehaviorBit(requirement)) == 0) return requirement;
  }
  return std::nullopt;
}

const SurfaceCommandID& MascotOverlayPresentationFailure::commandID() const {
  return std::visit([](const auto& failure) -> const SurfaceCommandID& { return failure.commandID; }, value);
}

std::optional<MascotOverlayPresentationFailure> checkMascotOverlayDirectiveRequest(
    SurfaceCommandID commandID, const AppKitGlobalRect& frame, SurfaceLayerIntent layer,
    SurfaceInteractionIntent interaction) {
  using Failure = MascotOverlayPresentationFailure;
  if (const auto violation = mascotOverlayFrameViolation(frame.rawValue)) {
    return Failure::invalidFrame{commandID, frame, *violation};
  }
  switch (layer) {
    case SurfaceLayerIntent::floatingOverlay:
    case SurfaceLayerIntent::fullscreenOverlay:
    case SurfaceLayerIntent::screenEdgeOverlay:
      break;
    case SurfaceLayerIntent::aboveTarget:
    case SurfaceLayerIntent::belowTargetTransientWindow:
    case SurfaceLayerIntent::normal:
      return Failure::unsupportedLayer{commandID, layer};
  }
  if (interaction == SurfaceInteractionIntent::interactiveWithApplicationActivation) {
    return Failure::unsupportedInteraction{commandID, interaction};
  }
  return std::nullopt;
}

}  // namespace wayfern
