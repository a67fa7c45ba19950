#include "platform/accessibility/atspi/window_server_windows.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "platform/accessibility/atspi/atspi_bus.hpp"
#include "platform/accessibility/atspi/atspi_bus_loss.hpp"
#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

namespace {

constexpr std::string_view kWindowServerPathPrefix = "/x11-window/";

AccessibilityResult<AccessibilityValue> windowAttribute(AtspiClientCore& core, const AccessibilityElement& element,
                                                        std::uint32_t windowID, std::string_view attribute) {
  const auto read = core.windows->window(windowID);
  if (!read) return std::unexpected(AccessibilityError::cannotComplete);
  const auto& window = *read;
  // Gone, or no longer the process's: the element stands for nothing now.
  if (!window || window->processID != element.processID) return std::unexpected(AccessibilityError::invalidUIElement);
  if (attribute == "AXRole") return AccessibilityValue::string("AXWindow");
  if (attribute == "AXSubrole") return AccessibilityValue::string("AXStandardWindow");
  if (attribute == "AXTitle") return AccessibilityValue::string(window->title);
  if (attribute == "AXChildren" || attribute == "AXVisibleChildren") {
    if (auto reachable = windowServerWindowContentsReachable(core, element); !reachable) {
      return std::unexpected(reachable.error());
    }
    return AccessibilityValue::elements({});
  }
  if (attribute == "AXPosition") return AccessibilityValue::point({window->outerFrame.x, window->outerFrame.y});
  if (attribute == "AXSize") return AccessibilityValue::size({window->outerFrame.width, window->outerFrame.height});
  if (attribute == "AXFrame") return AccessibilityValue::rect(window->outerFrame);
  if (attribute == "AXMinimized") return AccessibilityValue::boolean(window->hidden);
  if (attribute == "AXParent") return AccessibilityValue::element(AccessibilityElement{element.processID, {}, std::string(kAtspiRootPath)});
  if (attribute == "AXWindow" || attribute == "AXTopLevelUIElement") return AccessibilityValue::element(element);
  if (attribute == "AXMain" || attribute == "AXFocused") {
    const auto active = core.windows->activeWindow();
    if (!active) return std::unexpected(AccessibilityError::cannotComplete);
    return AccessibilityValue::boolean(*active == windowID);
  }
  return std::unexpected(AccessibilityError::attributeUnsupported);
}

AccessibilityResult<AccessibilityValue> applicationAttribute(AtspiClientCore& core, std::int32_t processID,
                                                             std::string_view attribute) {
  if (attribute == "AXRole") return AccessibilityValue::string("AXApplication");
  const bool windowsAsked = attribute == "AXWindows" || attribute == "AXChildren";
  const bool focusedAsked = attribute == "AXFocusedWindow" || attribute == "AXMainWindow";
  if (!windowsAsked && !focusedAsked && attribute != "AXFrontmost") {
    return std::unexpected(AccessibilityError::attributeUnsupported);
  }
  const auto clients = core.windows->windowsOf(processID);
  if (!clients) return std::unexpected(AccessibilityError::cannotComplete);
  if (windowsAsked) {
    std::vector<AccessibilityElement> windows;
    for (const auto& client : *clients) windows.push_back(windowServerWindowElement(processID, client.window));
    return AccessibilityValue::elements(windows);
  }
  const auto active = core.windows->activeWindow();
  if (!active) return std::unexpected(AccessibilityError::cannotComplete);
  std::optional<std::uint32_t> activeOfProcess;
  for (const auto& client : *clients) {
    if (*active == client.window) activeOfProcess = client.window;
  }
  if (attribute == "AXFrontmost") return AccessibilityValue::boolean(activeOfProcess.has_value());
  if (activeOfProcess) return AccessibilityValue::element(windowServerWindowElement(processID, *activeOfProcess));
  // None of its windows is active: its frontmost shown window, as the window manager stacks them.
  for (auto client = clients->rbegin(); client != clients->rend(); ++client) {
    if (!client->hidden) return AccessibilityValue::element(windowServerWindowElement(processID, client->window));
  }
  return std::unexpected(AccessibilityError::noValue);
}

}  // namespace

std::optional<std::uint32_t> windowServerWindowOf(const AccessibilityElement& element) {
  if (!element.peer.empty() || !element.path.starts_with(kWindowServerPathPrefix)) return std::nullopt;
  const std::string_view digits = std::string_view(element.path).substr(kWindowServerPathPrefix.size());
  std::uint32_t windowID = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), windowID);
  if (error != std::errc{} || end != digits.data() + digits.size() || windowID == 0) return std::nullopt;
  return windowID;
}

AccessibilityElement windowServerWindowElement(std::int32_t processID, std::uint32_t windowID) {
  return AccessibilityElement{processID, {}, std::string(kWindowServerPathPrefix) + std::to_string(windowID)};
}

namespace {

// Whether the process holds a connection to the accessibility bus: a toolkit that exposes a tree connects
// before it shows a window, and registers its application a moment later.
bool connectsToTheBus(AtspiClientCore& core, std::int32_t processID) {
  const auto names = core.bus->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                                    nullptr, "(as)", kDefaultAccessibilityMessagingTimeout);
  // Not knowing is no proof that it has no tree.
  if (!names) return true;
  GVariantIter* iterator = nullptr;
  g_variant_get(names->get(), "(as)", &iterator);
  const gchar* name = nullptr;
  bool connected = false;
  while (!connected && g_variant_iter_next(iterator, "&s", &name)) {
    if (name[0] != ':') continue;
    const auto owner = core.processOfPeer(name, kDefaultAccessibilityMessagingTimeout);
    connected = owner && *owner == processID;
  }
  g_variant_iter_free(iterator);
  return connected;
}

}  // namespace

bool isApplicationWithoutTree(AtspiClientCore& core, const AccessibilityElement& element) {
  if (!core.bus || element.processID <= 0 || !element.peer.empty() || element.path != kAtspiRootPath) return false;
  // While the accessibility bus is away no tree can be read: the window server is all there is.
  if (!core.bus->connected()) return true;
  if (core.findApplicationPeer(element.processID, kDefaultAccessibilityMessagingTimeout)) return false;
  // An application that registered on a bus that went away: the window server has its windows, and their
  // contents are out of reach (windowServerWindowContentsReachable).
  if (atspiBusLossOf(core, element.processID)) return true;
  return !connectsToTheBus(core, element.processID);
}

AccessibilityResult<void> windowServerWindowContentsReachable(AtspiClientCore& core, const AccessibilityElement& element) {
  if (atspiBusLossOf(core, element.processID)) return std::unexpected(AccessibilityError::apiDisabled);
  return {};
}

AccessibilityResult<AccessibilityValue> windowServerAttribute(AtspiClientCore& core, const AccessibilityElement& element,
                                                              std::string_view attribute) {
  if (const auto windowID = windowServerWindowOf(element)) return windowAttribute(core, element, *windowID, attribute);
  return applicationAttribute(core, element.processID, attribute);
}

AccessibilityResult<void> writeWindowServerWindow(AtspiClientCore& core, std::uint32_t windowID, std::string_view attribute,
                                                  const AccessibilityValue& value) {
  std::expected<void, std::string> requested;
  if (attribute == "AXPosition") {
    const auto* position = value.as<DesktopPoint>();
    if (position == nullptr) return std::unexpected(AccessibilityError::illegalArgument);
    requested = core.windows->requestOuterOrigin(windowID, *position);
  } else if (attribute == "AXSize") {
    const auto* size = value.as<AccessibilitySize>();
    if (size == nullptr || !(size->width > 0) || !(size->height > 0)) return std::unexpected(AccessibilityError::illegalArgument);
    requested = core.windows->requestOuterSize(windowID, size->width, size->height);
  } else {
    return std::unexpected(AccessibilityError::attributeUnsupported);
  }
  if (!requested) return std::unexpected(AccessibilityError::cannotComplete);
  return {};
}

}  // namespace platform
