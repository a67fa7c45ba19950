#include "app/computer_use/capture/macos_computer_capture_plan.hpp"

#include <cmath>

namespace wayfern {

namespace {

bool hasFinitePositiveSize(const platform::DesktopRect& rect) {
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height) &&
         rect.width > 0 && rect.height > 0;
}

}  // namespace

std::optional<platform::DesktopRect> relativeCaptureRect(const platform::DesktopRect& target, const platform::DesktopRect& root) {
  if (!hasFinitePositiveSize(target) || !hasFinitePositiveSize(root)) return std::nullopt;
  if (target.x < root.x || target.y < root.y || target.maxX() > root.maxX() || target.maxY() > root.maxY()) return std::nullopt;
  return platform::DesktopRect{target.x - root.x, target.y - root.y, target.width, target.height};
}

std::expected<MacOSComputerCapturePlan, ComputerCaptureFailure> macOSComputerCapturePlan(
    const MacOSComputerExactWindowRecord& record, const std::optional<MacOSComputerRelatedWindowAXFacts>& facts,
    const platform::ShareableWindow& target, const CaptureRootRecordReader& readRootRecord) {
  const MacOSComputerCapturePlan itself{record.windowID, record.bounds, {0, 0, record.bounds.width, record.bounds.height}, true};
  if (!facts) return itself;
  const auto unavailable = std::unexpected(ComputerCaptureFailure::of(ComputerCaptureFailure::Case::captureGeometryUnavailable, record.windowID));
  if (!facts->captureRootWindowID || *facts->captureRootWindowID == record.windowID) {
    if (facts->kind == ComputerRelatedWindowKind::sheet) return unavailable;
    return itself;
  }
  const auto root = readRootRecord(*facts->captureRootWindowID);
  if (!root || root->processID != record.processID || target.frame != record.bounds) return unavailable;
  const auto source = relativeCaptureRect(target.frame, root->bounds);
  if (!source) return unavailable;
  return MacOSComputerCapturePlan{root->windowID, root->bounds, *source, false};
}

}  // namespace wayfern
