#include "app/companion/mascot_presentation/mascot_overlay_layout_configuration.hpp"

#include <cmath>
#include <optional>

namespace wayfern {

namespace {

using LayoutConfigurationError = MascotOverlayLayoutConfigurationError;
using LayoutConfigurationField = MascotOverlayLayoutConfigurationField;

std::optional<LayoutConfigurationError> checkPositive(LayoutConfigurationField field, double value) {
  if (!std::isfinite(value)) return LayoutConfigurationError::nonFinite{field, value};
  if (!(value > 0)) return LayoutConfigurationError::nonPositive{field, value};
  return std::nullopt;
}

std::optional<LayoutConfigurationError> checkNotNegative(LayoutConfigurationField field, double value) {
  if (!std::isfinite(value)) return LayoutConfigurationError::nonFinite{field, value};
  if (value < 0) return LayoutConfigurationError::negative{field, value};
  return std::nullopt;
}

std::optional<LayoutConfigurationError> firstFieldError(const MascotOverlayLayoutDimensions& d) {
  const std::optional<LayoutConfigurationError> checks[] = {
      checkPositive(LayoutConfigurationField::assetWidth, d.assetSize.width),
      checkPositive(LayoutConfigurationField::assetHeight, d.assetSize.height),
      checkPositive(LayoutConfigurationField::preferredWidth, d.preferredWidth),
      checkPositive(LayoutConfigurationField::minimumWidth, d.minimumWidth),
      checkPositive(LayoutConfigurationField::topConstrainedMinimumWidth, d.topConstrainedMinimumWidth),
      checkPositive(LayoutConfigurationField::topEdgeAssetWidth, d.topEdgeAssetSize.width),
      checkPositive(LayoutConfigurationField::topEdgeAssetHeight, d.topEdgeAssetSize.height),
      checkPositive(LayoutConfigurationField::topEdgePreferredWidth, d.topEdgePreferredWidth),
      checkNotNegative(LayoutConfigurationField::topEdgeOverlap, d.topEdgeOverlap),
      std::isfinite(d.maximumTargetWidthRatio)
          ? std::nullopt
          : std::optional<LayoutConfigurationError>(LayoutConfigurationError::nonFinite{
                LayoutConfigurationField::maximumTargetWidthRatio, d.maximumTargetWidthRatio}),
      d.maximumTargetWidthRatio > 0 && d.maximumTargetWidthRatio <= 1
          ? std::nullopt
          : std::optional<LayoutConfigurationError>(
                LayoutConfigurationError::maximumTargetWidthRatioOutOfRange{d.maximumTargetWidthRatio}),
      checkNotNegative(LayoutConfigurationField::rightInset, d.rightInset),
      checkNotNegative(LayoutConfigurationField::edgeOverlap, d.edgeOverlap),
      checkNotNegative(LayoutConfigurationField::shadowPadding, d.shadowPadding),
  };
  for (const std::optional<LayoutConfigurationError>& check : checks) {
    if (check) return check;
  }
  return std::nullopt;
}

}  // namespace

std::expected<MascotOverlayLayoutConfiguration, MascotOverlayLayoutConfigurationError>
MascotOverlayLayoutConfiguration::create(const MascotOverlayLayoutDimensions& d) {
  if (auto error = firstFieldError(d)) return std::unexpected(std::move(*error));
  if (d.minimumWidth > d.preferredWidth) {
    return std::unexpected(LayoutConfigurationError::minimumWidthExceedsPreferred{d.minimumWidth, d.preferredWidth});
  }
  if (d.topConstrainedMinimumWidth > d.preferredWidth) {
    return std::unexpected(LayoutConfigurationError::topConstrainedMinimumWidthExceedsPreferred{
        d.topConstrainedMinimumWidth, d.preferredWidth});
  }
  const double minimumTargetWindowWidth = d.minimumWidth / d.maximumTargetWidthRatio;
  if (!std::isfinite(minimumTargetWindowWidth)) {
    return std::unexpected(
        LayoutConfigurationError::minimumTargetWindowWidthNotFinite{d.minimumWidth, d.maximumTargetWidthRatio});
  }
  return MascotOverlayLayoutConfiguration(d, minimumTargetWindowWidth);
}

}  // namespace wayfern
