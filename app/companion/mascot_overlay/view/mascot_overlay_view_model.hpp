#pragma once
// MascotOverlayViewModel: what the mascot overlay's view draws, without pixels. The figure is the image
// of the selected appearance (its top-edge image in the top-edge pose, when it has one), fitted inside
// the panel less the shadow padding. It idles tilted by 2 degrees around the bottom centre and, while the
// pointer is over it, straightens up and grows by 4 % around the centre; in the top-edge pose it never
// tilts. A change of the pointer's nearness moves tilt and scale as a spring (response 0.38 s, damping
// fraction 0.72); a change of pose or appearance shows at once. Main thread only.
#include <string>

#include "app/companion/mascot_overlay/view/mascot_overlay_spring.hpp"
#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_descriptor.hpp"

namespace wayfern {

// Where the figure's image goes inside a panel, in the panel's coordinates (origin top left).
struct MascotOverlayImageRect {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const MascotOverlayImageRect&, const MascotOverlayImageRect&) = default;
};

class MascotOverlayViewModel {
 public:
  static constexpr double kIdleTiltDegrees = 2;
  static constexpr double kNearbyScale = 1.04;
  static constexpr double kSpringResponse = 0.38;
  static constexpr double kSpringDampingFraction = 0.72;

  MascotOverlayViewModel(double shadowPadding, MascotAppearanceDescriptor appearance, bool usesTopEdgePose);

  double shadowPadding() const { return shadowPadding_; }
  const MascotAppearanceDescriptor& appearance() const { return appearance_; }
  bool usesTopEdgePose() const { return usesTopEdgePose_; }
  bool isPointerNearby() const { return isPointerNearby_; }

  // The image asset drawn: the top-edge image in the top-edge pose when the appearance names one, its ID
  // otherwise.
  std::string imageName() const;
  // The image of `imageWidth` by `imageHeight` pixels fitted, aspect kept and centred, into a panel of
  // `panelWidth` by `panelHeight` less the padding on every edge; empty when nothing is left.
  MascotOverlayImageRect imageRect(double panelWidth, double panelHeight, double imageWidth, double imageHeight) const;

  // Where tilt and scale are heading, and where they are now (they differ while the spring moves).
  double targetRotationDegrees() const;
  double targetScale() const;
  double rotationDegrees() const { return rotation_.value(); }
  double scale() const { return scale_.value(); }
  bool isAnimating() const { return !rotation_.isSettled() || !scale_.isSettled(); }

  void setAppearance(MascotAppearanceDescriptor appearance) { appearance_ = std::move(appearance); }
  void setUsesTopEdgePose(bool usesTopEdgePose);
  void setPointerNearby(bool isPointerNearby);
  // Moves the animation `seconds` ahead.
  void advance(double seconds);

 private:
  double shadowPadding_;
  MascotAppearanceDescriptor appearance_;
  bool usesTopEdgePose_;
  bool isPointerNearby_ = false;
  MascotOverlaySpring rotation_;
  MascotOverlaySpring scale_;
};

}  // namespace wayfern
