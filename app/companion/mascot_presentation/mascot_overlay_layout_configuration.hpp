#pragma once
// The fixed numbers of the mascot's layout on a window's top edge, in points, validated once at launch.
// The narrowest window that can carry the smallest figure is derived from them, so that the eligibility
// rules never choose a window the layout would refuse.
#include <expected>
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MascotOverlayAssetSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const MascotOverlayAssetSize&, const MascotOverlayAssetSize&) = default;
};

struct MascotOverlayLayoutDimensions {
  MascotOverlayAssetSize assetSize;         // proportions of the seated figure
  double preferredWidth = 0;                // widest seated figure
  double minimumWidth = 0;                  // narrowest figure a target may force by its width
  double topConstrainedMinimumWidth = 0;    // floor of the width the room above the target allows
  MascotOverlayAssetSize topEdgeAssetSize;  // proportions of the reclining figure
  double topEdgePreferredWidth = 0;
  double topEdgeOverlap = 0;           // how far the reclining figure reaches down over the edge
  double maximumTargetWidthRatio = 0;  // figure width as a fraction of the top edge's width
  double rightInset = 0;               // from the figure's right side to the edge's right end
  double edgeOverlap = 0;              // how far the seated figure reaches down over the edge
  double shadowPadding = 0;            // margin around the figure inside its panel
};

// The numbers the application lays the mascot out with.
inline constexpr MascotOverlayLayoutDimensions kMascotOverlayApplicationLayoutDimensions{
    {1, 1}, 44, 36, 36, {2, 1}, 48, 8, 0.13, 15, 8, 6};

FOUNDATION_NAMED_ENUM(MascotOverlayLayoutConfigurationField, assetWidth, assetHeight, preferredWidth, minimumWidth,
                      topConstrainedMinimumWidth, topEdgeAssetWidth, topEdgeAssetHeight, topEdgePreferredWidth,
                      topEdgeOverlap, maximumTargetWidthRatio, rightInset, edgeOverlap, shadowPadding);

struct MascotOverlayLayoutConfigurationError {
  OBSERVATION_CASE(nonFinite, MascotOverlayLayoutConfigurationField field; double value = 0;);
  OBSERVATION_CASE(nonPositive, MascotOverlayLayoutConfigurationField field; double value = 0;);
  OBSERVATION_CASE(negative, MascotOverlayLayoutConfigurationField field; double value = 0;);
  OBSERVATION_CASE(maximumTargetWidthRatioOutOfRange, double value = 0;);
  OBSERVATION_CASE(minimumWidthExceedsPreferred, double minimum = 0; double preferred = 0;);
  OBSERVATION_CASE(topConstrainedMinimumWidthExceedsPreferred, double topConstrainedMinimum = 0; double preferred = 0;);
  OBSERVATION_CASE(minimumTargetWindowWidthNotFinite, double minimumWidth = 0; double maximumTargetWidthRatio = 0;);
  OBSERVATION_CASES(MascotOverlayLayoutConfigurationError, nonFinite, nonPositive, negative,
                    maximumTargetWidthRatioOutOfRange, minimumWidthExceedsPreferred,
                    topConstrainedMinimumWidthExceedsPreferred, minimumTargetWindowWidthNotFinite);
};

class MascotOverlayLayoutConfiguration {
 public:
  // Checks the fields one at a time in declaration order and reports the first that fails; then the
  // minimum widths against the preferred one (an equal minimum is accepted).
  static std::expected<MascotOverlayLayoutConfiguration, MascotOverlayLayoutConfigurationError> create(
      const MascotOverlayLayoutDimensions& dimensions);

  const MascotOverlayLayoutDimensions& dimensions() const { return dimensions_; }
  // minimumWidth ÷ maximumTargetWidthRatio, not rounded.
  double minimumTargetWindowWidth() const { return minimumTargetWindowWidth_; }

 private:
  MascotOverlayLayoutConfiguration(const MascotOverlayLayoutDimensions& dimensions, double minimumTargetWindowWidth)
      : dimensions_(dimensions), minimumTargetWindowWidth_(minimumTargetWindowWidth) {}
  MascotOverlayLayoutDimensions dimensions_;
  double minimumTargetWindowWidth_;
};

}  // namespace wayfern
