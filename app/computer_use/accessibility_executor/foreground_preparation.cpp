#include "app/computer_use/accessibility_executor/foreground_preparation.hpp"

namespace wayfern {

std::expected<void, std::string> MacOSComputerNoForegroundPreparation::prepare(std::int32_t processID,
                                                                               std::uint32_t windowID) const {
  return std::unexpected("foregroundPreparationUnavailable: window " + std::to_string(windowID) + " of process " +
                         std::to_string(processID) +
                         " cannot be brought to the foreground for a menu-bar press on this desktop; "
                         "press the menu item with the pointer instead");
}

}  // namespace wayfern
