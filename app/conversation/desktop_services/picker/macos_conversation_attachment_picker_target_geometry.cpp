#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker_target_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace wayfern {

namespace {

using GeometryFailure = MacOSConversationAttachmentPickerTargetGeometryFailure;

// A number that is no Boolean and equals its own conversion to a 64-bit integer.
std::optional<std::int64_t> windowInfoInteger(const foundation::Json* value) {
  if (!value) return std::nullopt;
  if (const auto* integer = value->ifInteger()) return *integer;
  if (const auto* natural = value->ifUnsignedInteger()) {
    if (*natural > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(*natural);
  }
  if (const auto* number = value->ifNumber()) {
    if (!std::isfinite(*number) || *number < -9.2e18 || *number > 9.2e18) return std::nullopt;
    const auto converted = static_cast<std::int64_t>(*number);
    if (static_cast<double>(converted) == *number) return converted;
  }
  return std::nullopt;
}

std::optional<double> windowInfoNumber(const foundation::Json* value) {
  if (!value) return std::nullopt;
  if (const auto* number = value->ifNumber()) return *number;
  if (const auto integer = windowInfoInteger(value)) return static_cast<double>(*integer);
  return std::nullopt;
}

std::optional<GeometryRect> boundsRect(const foundation::Json* bounds) {
  if (!bounds || !bounds->ifObject()) return std::nullopt;
  const auto x = windowInfoNumber(bounds->find("X"));
  const auto y = windowInfoNumber(bounds->find("Y"));
  const auto width = windowInfoNumber(bounds->find("Width"));
  const auto height = windowInfoNumber(bounds->find("Height"));
  if (!x || !y || !width || !height) return std::nullopt;
  return GeometryRect{*x, *y, *width, *height};
}

bool isUsableTargetFrame(const GeometryRect& rect) {
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height) &&
         rect.width > 0 && rect.height > 0;
}

}  // namespace

std::optional<std::size_t> dominantScreen(const GeometryRect& frame, const std::vector<ConversationPickerScreen>& screens) {
  std::optional<std::size_t> best;
  double bestOverlap = 0;
  bool tied = false;
  for (std::size_t index = 0; index < screens.size(); ++index) {
    const double overlap = frame.intersectionArea(screens[index].frame);
    if (!(overlap > 0) || !std::isfinite(overlap)) continue;
    if (!best || overlap > bestOverlap) {
      best = index;
      bestOverlap = overlap;
      tied = false;
    } else if (overlap == bestOverlap) {
      tied = true;
    }
  }
  if (tied) return std::nullopt;
  return best;
}

std::expected<MacOSConversationAttachmentPickerTargetPresentation, GeometryFailure> targetPresentationFromWindowInformation(
    const std::optional<foundation::Json>& answer, ConversationAttachmentPickerTargetWindow target,
    const std::vector<ConversationPickerScreen>& screens, std::uint32_t mainDisplayID) {
  if (!answer) return std::unexpected(GeometryFailure::queryUnavailable);
  const auto* entries = answer->ifArray();
  if (!entries || !std::all_of(entries->begin(), entries->end(), [](const auto& entry) { return entry.ifObject() != nullptr; })) {
    return std::unexpected(GeometryFailure::resultInvalid);
  }
  if (entries->empty()) return std::unexpected(GeometryFailure::targetMissing);
  if (entries->size() > 1) return std::unexpected(GeometryFailure::resultInvalid);
  const auto& entry = entries->front();
  if (windowInfoInteger(entry.find("number")) != std::optional<std::int64_t>(target.windowID) ||
      windowInfoInteger(entry.find("ownerPID")) != std::optional<std::int64_t>(target.processID)) {
    return std::unexpected(GeometryFailure::identityMismatch);
  }
  if (windowInfoInteger(entry.find("layer")) != std::optional<std::int64_t>(0)) {
    return std::unexpected(GeometryFailure::targetLayerInvalid);
  }
  const auto* onscreen = entry.find("onscreen");
  if (!onscreen || !onscreen->ifBool() || !*onscreen->ifBool()) return std::unexpected(GeometryFailure::targetNotVisible);
  const auto bounds = boundsRect(entry.find("bounds"));
  if (!bounds || !isUsableTargetFrame(*bounds)) return std::unexpected(GeometryFailure::boundsInvalid);
  const auto main = std::find_if(screens.begin(), screens.end(),
                                 [mainDisplayID](const auto& screen) { return screen.number == mainDisplayID; });
  if (main == screens.end() || main->frame.x != 0 || main->frame.y != 0) {
    return std::unexpected(GeometryFailure::displayTopologyInvalid);
  }
  const GeometryRect frame{bounds->x, main->frame.maxY() - bounds->maxY(), bounds->width, bounds->height};
  const auto chosen = dominantScreen(frame, screens);
  if (!chosen) return std::unexpected(GeometryFailure::targetOutsideDisplays);
  return MacOSConversationAttachmentPickerTargetPresentation{target.windowID, frame, screens[*chosen].visibleFrame};
}

GeometryRect centeredPanelFrame(const MacOSConversationAttachmentPickerTargetPresentation& presentation, double width,
                                double height) {
  const auto& target = presentation.frame;
  const auto& visible = presentation.visibleScreenFrame;
  const double x = visible.standardizedWidth() >= width
                       ? std::min(std::max(target.minX() + target.standardizedWidth() / 2 - width / 2, visible.minX()),
                                  visible.maxX() - width)
                       : visible.minX();
  const double y = visible.standardizedHeight() >= height
                       ? std::min(std::max(target.minY() + target.standardizedHeight() / 2 - height / 2, visible.minY()),
                                  visible.maxY() - height)
                       : visible.minY();
  return {x, y, width, height};
}

}  // namespace wayfern
