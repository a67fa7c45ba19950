#include "app/companion/mascot_overlay/view/mascot_overlay_view_model.hpp"

#include <algorithm>

namespace wayfern {

MascotOverlayViewModel::MascotOverlayViewModel(double shadowPadding, MascotAppearanceDescriptor appearance,
                                               bool usesTopEdgePose)
    : shadowPadding_(shadowPadding),
      appearance_(std::move(appearance)),
      usesTopEdgePose_(usesTopEdgePose),
      rotation_(kSpringResponse, kSpringDampingFraction, 0),
      scale_(kSpringResponse, kSpringDampingFraction, 1) {
  rotation_.jumpTo(targetRotationDegrees());
}

std::string MascotOverlayViewModel::imageName() const {
  if (usesTopEdgePose_ && appearance_.topEdgeAssetName) return *appearance_.topEdgeAssetName;
  return appearance_.id.rawValue();
}

MascotOverlayImageRect MascotOverlayViewModel::imageRect(double panelWidth, double panelHeight, double imageWidth,
                                                         double imageHeight) const {
  const double availableWidth = panelWidth - 2 * shadowPadding_;
  const double availableHeight = panelHeight - 2 * shadowPadding_;
  if (availableWidth <= 0 || availableHeight <= 0 || imageWidth <= 0 || imageHeight <= 0) return {};
  const double fit = std::min(availableWidth / imageWidth, availableHeight / imageHeight);
  const double width = imageWidth * fit;
  const double height = imageHeight * fit;
  return {(panelWidth - width) / 2, (panelHeight - height) / 2, width, height};
}

double MascotOverlayViewModel::targetRotationDegrees() const {
  return isPointerNearby_ || usesTopEdgePose_ ? 0 : kIdleTiltDegrees;
}

double MascotOverlayViewModel::targetScale() const { return isPointerNearby_ ? kNearbyScale : 1; }

void MascotOverlayViewModel::setUsesTopEdgePose(bool usesTopEdgePose) {
  usesTopEdgePose_ = usesTopEdgePose;
  // Only the pointer's coming and going animates: a new pose stands at once.
  rotation_.jumpTo(targetRotationDegrees());
}

void MascotOverlayViewModel::setPointerNearby(bool isPointerNearby) {
  if (isPointerNearby_ == isPointerNearby) return;
  isPointerNearby_ = isPointerNearby;
  rotation_.retarget(targetRotationDegrees());
  scale_.retarget(targetScale());
}

void MascotOverlayViewModel::advance(double seconds) {
  rotation_.advance(seconds);
  scale_.advance(seconds);
}

}  // namespace wayfern
