#pragma once
// The exact-window route's checks of the source window, each one blocking call sequence on the desktop
// (make them on the blocking executor):
// - validateSourceWindow: the window server lists exactly that window, owned by that process, whose
//   application is the source's, on layer 0;
// - the window's accessibility element, and whether it still stands for the window;
// - isTargetWindowFocused: its application is frontmost and the window is its focused and main window
//   (one and the same on this desktop: the active window);
// - activateTargetWindow: asks the window manager to activate the window (application, frontmost and
//   focus in one `_NET_ACTIVE_WINDOW` request) and raises it;
// - readTargetWindowFrame: the element's outer frame, top-left screen coordinates;
// - readFrontWindow: Chrome's front window, the frontmost window on layer 0 of its process in the
//   window server's stacking order, with its outer frame (the same bounds the element gives). No window
//   is `automationReadFailed` with -1728, as Chrome's own "no such window" reads.
#include <cstdint>
#include <expected>

#include "app/browser_integration/connection_setup/conversation_browser_store_opening.hpp"
#include "app/conversation/desktop_services/store_page/store_opener_desktop.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "platform/accessibility/accessibility_element.hpp"
#include "platform/desktop/desktop_geometry.hpp"

namespace wayfern {

using StoreOpenStep = std::expected<void, ConversationBrowserStoreOpenFailure>;
template <typename T>
using StoreOpenRead = std::expected<T, ConversationBrowserStoreOpenFailure>;

// How far the window server's and the element's frames of one window may differ, per value.
inline constexpr double kStoreWindowGeometryTolerance = 1.0;
// Chrome's error number for a window that does not exist.
inline constexpr std::int32_t kChromeNoSuchWindowError = -1728;

struct ChromeFrontWindow {
  std::uint32_t windowID = 0;
  platform::DesktopRect frame;
};

StoreOpenStep validateSourceWindow(const StoreOpenerDesktop& desktop, const ConversationBrowserStoreOpenSource& source);

// `accessibilityUnavailable` when the element cannot be found or stands for another window.
StoreOpenRead<platform::AccessibilityElement> locateSourceWindowElement(const StoreOpenerDesktop& desktop,
                                                                        WindowIdentity identity);
// Whether the element's process and window number still read as `identity`.
bool elementStandsFor(const StoreOpenerDesktop& desktop, const platform::AccessibilityElement& element,
                      WindowIdentity identity);

StoreOpenRead<bool> isTargetWindowFocused(const StoreOpenerDesktop& desktop,
                                          const platform::AccessibilityElement& window, WindowIdentity identity);
StoreOpenStep activateTargetWindow(const StoreOpenerDesktop& desktop, const platform::AccessibilityElement& window,
                                   WindowIdentity identity);
StoreOpenRead<platform::DesktopRect> readTargetWindowFrame(const StoreOpenerDesktop& desktop,
                                                           const platform::AccessibilityElement& window,
                                                           WindowIdentity identity);
StoreOpenRead<ChromeFrontWindow> readFrontWindow(const StoreOpenerDesktop& desktop, std::int32_t processID);

double largestFrameDifference(const platform::DesktopRect& a, const platform::DesktopRect& b);

}  // namespace wayfern
