#include "app/shell/composition/mascot_presentation/accessible_desktop_opening.hpp"

#include <chrono>

namespace wayfern {

namespace {

constexpr auto kAccessibilityOpenTimeout = std::chrono::seconds(5);

}  // namespace

AccessibleDesktop openAccessibleDesktop(platform::X11DesktopOptions options, const std::string& sessionBusAddress) {
  const std::string displayName = options.displayName;
  const auto post = options.post;
  AccessibleDesktop opened{platform::X11Desktop::open(std::move(options)),
                           std::unexpected(std::string("the display cannot be opened"))};
  if (opened.desktop) {
    platform::X11Desktop& desktop = **opened.desktop;
    opened.accessibility = platform::AtspiAccessibilityClient::open(
        {sessionBusAddress, displayName, post, &desktop, &desktop, kAccessibilityOpenTimeout});
  }
  return opened;
}

}  // namespace wayfern
