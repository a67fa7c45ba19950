#include "app/computer_use/input/background/application_activation_settler.hpp"

#include "platform/desktop/window_activation.hpp"

namespace wayfern {

MacOSComputerKeyFocusReleaseAvailability MacOSComputerApplicationActivationSettler::releaseAvailability() const {
  return activation_ != nullptr ? MacOSComputerKeyFocusReleaseAvailability::available
                                : MacOSComputerKeyFocusReleaseAvailability::frameworkUnavailable;
}

MacOSComputerKeyFocusRelease MacOSComputerApplicationActivationSettler::releaseKeyFocus(std::uint32_t focusTheftID) const {
  if (activation_ == nullptr) return {MacOSComputerKeyFocusRelease::Case::unavailable, 0};
  const auto status = activation_->activateWindow(focusTheftID);
  if (status != 0) return {MacOSComputerKeyFocusRelease::Case::failed, status};
  return {MacOSComputerKeyFocusRelease::Case::released, 0};
}

}  // namespace wayfern
