#include "app/computer_use/window_resolution/target_window_record.hpp"

#include <unistd.h>

#include <cmath>

#include "app/computer_use/input/windows/exact_window_record.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {

ComputerRelatedWindowKind relatedWindowKind(std::int64_t level) {
  switch (level) {
    case platform::kPopUpMenuWindowLevel:
    case platform::kTornOffMenuWindowLevel: return ComputerRelatedWindowKind::menu;
    case platform::kHelpWindowLevel: return ComputerRelatedWindowKind::tooltip;
    case platform::kModalPanelWindowLevel: return ComputerRelatedWindowKind::dialog;
    case platform::kFloatingWindowLevel:
    case platform::kUtilityWindowLevel: return ComputerRelatedWindowKind::floatingWindow;
    default: return ComputerRelatedWindowKind::window;
  }
}

bool isFiniteRect(const platform::DesktopRect& rect) {
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height) &&
         rect.width > 0 && rect.height > 0;
}

InspectResult<MacOSComputerTargetWindowRecord> readTargetWindow(platform::WindowListQueries& windows,
                                                                std::uint32_t windowID, std::int32_t ownProcessID) {
  using Case = ComputerInspectFailure::Case;
  const auto record = readExactWindowRecord(windows, windowID);
  if (!record) {
    switch (record.error()) {
      case MacOSComputerExactWindowRecordFailure::queryUnavailable:
      case MacOSComputerExactWindowRecordFailure::windowUnavailable:
        return std::unexpected(ComputerInspectFailure(Case::windowUnavailable, windowID));
      case MacOSComputerExactWindowRecordFailure::windowOwnerInvalid:
        return std::unexpected(ComputerInspectFailure(Case::windowOwnerInvalid, windowID));
      case MacOSComputerExactWindowRecordFailure::recordInvalid:
      case MacOSComputerExactWindowRecordFailure::windowBoundsInvalid: break;
    }
    ComputerInspectFailure failure(Case::accessibilityValueInvalid, windowID);
    failure.attribute = ComputerAccessibilityAttribute::windowFrame;
    return std::unexpected(std::move(failure));
  }
  if (record->processID == ownProcessID) {
    return std::unexpected(ComputerInspectFailure(Case::selfApplicationUnsupported, windowID));
  }
  return MacOSComputerTargetWindowRecord{windowID, record->processID, record->bounds, relatedWindowKind(record->layer)};
}

InspectResult<MacOSComputerTargetWindowRecord> readTargetWindow(platform::WindowListQueries& windows,
                                                                std::uint32_t windowID) {
  return readTargetWindow(windows, windowID, static_cast<std::int32_t>(::getpid()));
}

}  // namespace wayfern
