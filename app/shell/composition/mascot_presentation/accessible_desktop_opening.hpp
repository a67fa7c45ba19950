#pragma once
// The display and the accessibility client on it, opened together: both wait on their servers, so this
// blocks (run it on the blocking executor). The client is tried only once the display is open.
#include <expected>
#include <memory>
#include <string>

#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {

struct AccessibleDesktop {
  std::expected<std::shared_ptr<platform::X11Desktop>, platform::X11DesktopFailure> desktop;
  std::expected<std::unique_ptr<platform::AtspiAccessibilityClient>, std::string> accessibility;
};

// `sessionBusAddress` empty: this session's bus names the accessibility bus.
AccessibleDesktop openAccessibleDesktop(platform::X11DesktopOptions options, const std::string& sessionBusAddress);

}  // namespace wayfern
