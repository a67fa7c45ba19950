#include "app/companion/mascot_presentation/mascot_overlay_layout_configuration.hpp"

#include <cmath>
#include <optional>

namespace wayfern {

namespace {

using Error = MascotOverlayLayoutConfigurationError;
using Field = MascotOverlayLayoutConfigurationField;

std::optional<Error> checkPositive(Field field, double value) {
  if (!std::isfinite(value)) return Error::nonFinite{field, value};
  if (!(value > 0)) return Error::nonPositive{field, value};
  return std::nullopt;
}

std::optional<Error> checkNotNegative(Field field, double value) {
  if (!std::isfinite(value)) return Error::nonFinite{field, value};
  if (value < 0) return Error::negative{field, value};
  return std::nullopt;
}

std::optional<Error> firstFieldError(const MascotOverlayLayoutDimensions& d) {
  const std::optional<Error> checks[] = {
      checkPositive(Field::assetWidth, d.assetSize.width),
      checkPositive(Field::assetHeight, d.assetSize.height),
      checkPositive(Field::preferredWidth, d.preferredWidth),
      checkPositive(Field::minimumWidth, d.minimumWidth),
      checkPositive(Field::topConstrainedMinimumWidth, d.topConstrainedMinimumWidth),
      checkPositive(Field::topEdgeAssetWidth, d.topEdgeAssetSize.width),
      checkPositive(Field::topEdgeAssetHeight, d.topEdgeAssetSize.height),
      checkPositive(Field::topEdgePreferredWidth, d.topEdgePreferredWidth),
      checkNotNegative(Field::topEdgeOverlap, d.topEdgeOverlap),
      std::isfinite(d.maximumTargetWidthRatio)
          ? std::nullopt
          : std::optional<Error>(Error::nonFinite{Field::maximumTargetWidthRatio, d.maximumTargetWidthRatio}),
      d.maximumTargetWidthRatio > 0 && d.maximumTargetWidthRatio <= 1
          ? std::nullopt
          : std::optional<Error>(Error::maximumTargetWidthRatioOutOfRange{d.maximumTargetWidthRatio}),
      checkNotNegative(Field::rightInset, d.rightInset),
      checkNotNegative(Field::edgeOverlap, d.edgeOverlap),
      checkNotNegative(Field::shadowPadding, d.shadowPadding),
  };
  for (const std::optional<Error>& check : checks) {
    if (check) return check;
  }
  return std::nullopt;
}

}  // namespace

std::expected<MascotOverlayLayoutConfiguration, MascotOverlayLayoutConfigurationError>
MascotOverlayLayoutConfiguration::create(const MascotOverlayLayoutDimensions& d) {
  if (auto error = firstFieldError(d)) return std::unexpected(std::move(*error));
  if (d.minimumWidth > d.preferredWidth) {
    return std::unexpected(Error::minimumWidthExceedsPreferred{d.minimumWidth, d.preferredWidth});
  }
  if (d.topConstrainedMinimumWidth > d.preferredWidth) {
    return std::unexpected(
        Error::topConstrainedMinimumWidthExceedsPreferred{d.topConstrainedMinimumWidth, d.preferredWidth});
  }
  const double minimumTargetWindowWidth = d.minimumWidth / d.maximumTargetWidthRatio;
  if (!std::isfinite(minimumTargetWindowWidth)) {
    return std::unexpected(Error::minimumTargetWindowWidthNotFinite{d.minimumWidth, d.maximumTargetWidthRatio});
  }
  return MascotOverlayLayoutConfiguration(d, minimumTargetWindowWidth);
}

}  // namespace wayfern
