#include "app/home_settings/permission_guide/placement/permission_guide_placement_policy.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

std::string placementRectText(const AppKitGlobalRect& rect) {
  const auto& raw = rect.rawValue;
  return fmt::format("({}, {}, {}, {})", raw.x, raw.y, raw.width, raw.height);
}

// Finite origin and size, and a size above 0 either way, measured on the standardized rectangle.
bool isUsablePlacementRect(const GeometryRect& rect) {
  const double width = rect.standardizedWidth();
  const double height = rect.standardizedHeight();
  return std::isfinite(rect.minX()) && std::isfinite(rect.minY()) && std::isfinite(width) &&
         std::isfinite(height) && width > 0 && height > 0;
}

// Raised to `lower` first, then lowered to `upper`: the upper bound wins.
double clampedPlacementCoordinate(double desired, double lower, double upper) {
  return std::min(std::max(desired, lower), upper);
}

}  // namespace

std::string PermissionGuidePlacementFailure::describe() const {
  using Failure = PermissionGuidePlacementFailure;
  const auto number = [](double amount) { return fmt::format("{}", amount); };
  const auto text = std::visit(
      CaseVisitor{
          [](const Failure::invalidTargetFrame& failure) {
            return foundation::FailureText("invalidTargetFrame").raw("frame", placementRectText(failure.frame));
          },
          [](const Failure::invalidVisibleScreenFrame& failure) {
            return foundation::FailureText("invalidVisibleScreenFrame").raw("frame", placementRectText(failure.frame));
          },
          [&](const Failure::insufficientVisibleWidth& failure) {
            return foundation::FailureText("insufficientVisibleWidth")
                .raw("available", number(failure.available))
                .raw("required", number(failure.required));
          },
          [&](const Failure::insufficientVisibleHeight& failure) {
            return foundation::FailureText("insufficientVisibleHeight")
                .raw("available", number(failure.available))
                .raw("required", number(failure.required));
          },
      },
      value);
  return text.qualified("PermissionGuidePlacementFailure");
}

std::expected<PermissionGuidePlacementPolicy, PermissionGuidePlacementConfigurationFailure>
PermissionGuidePlacementPolicy::make(const PermissionGuidePlacementConfiguration& configuration) {
  if (auto valid = configuration.validate(); !valid) return std::unexpected(valid.error());
  return PermissionGuidePlacementPolicy(configuration);
}

std::expected<AppKitGlobalRect, PermissionGuidePlacementFailure> PermissionGuidePlacementPolicy::panelFrame(
    const WindowGeometry& geometry) const {
  using Failure = PermissionGuidePlacementFailure;
  const GeometryRect& window = geometry.frame.rawValue;
  const GeometryRect& visible = geometry.visibleScreenFrame.rawValue;
  if (!isUsablePlacementRect(window)) return std::unexpected(Failure::invalidTargetFrame{geometry.frame});
  if (!isUsablePlacementRect(visible)) {
    return std::unexpected(Failure::invalidVisibleScreenFrame{geometry.visibleScreenFrame});
  }
  const auto& settings = configuration_;
  const double availableWidth = visible.standardizedWidth() - 2 * settings.screenInset;
  if (settings.minimumWidth > availableWidth) {
    return std::unexpected(Failure::insufficientVisibleWidth{availableWidth, settings.minimumWidth});
  }
  const double availableHeight = visible.standardizedHeight() - 2 * settings.screenInset;
  if (settings.height > availableHeight) {
    return std::unexpected(Failure::insufficientVisibleHeight{availableHeight, settings.height});
  }
  const double width = std::min(settings.preferredWidth, availableWidth);
  const double x = clampedPlacementCoordinate(window.maxX() - settings.targetTrailingInset - width,
                                              visible.minX() + settings.screenInset,
                                              visible.maxX() - settings.screenInset - width);
  const double y = clampedPlacementCoordinate(window.minY() + settings.bottomInset,
                                              visible.minY() + settings.screenInset,
                                              visible.maxY() - settings.screenInset - settings.height);
  return AppKitGlobalRect{{x, y, width, settings.height}};
}

}  // namespace wayfern
