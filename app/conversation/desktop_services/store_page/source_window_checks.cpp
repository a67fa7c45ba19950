#include "app/conversation/desktop_services/store_page/source_window_checks.hpp"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>

#include "app/conversation/desktop_services/store_page/source_chrome_identity.hpp"
#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"
#include "app/windows/accessibility_source/elements/ax_window_identity_readers.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/applications/desktop_application_identity.hpp"
#include "platform/desktop/window_activation.hpp"
#include "platform/desktop/window_list_queries.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {
namespace {

using Failure = ConversationBrowserStoreOpenFailure;
namespace key = platform::window_record_key;

std::unexpected<Failure> failed(Failure::Case kind, std::optional<std::int32_t> code = std::nullopt) {
  return std::unexpected(Failure{kind, code});
}

bool processRuns(std::int32_t processID) { return processID > 0 && (::kill(processID, 0) == 0 || errno == EPERM); }

// The design identifier of the application the process runs, by the desktop's one identity rule.
std::optional<std::string> runningApplicationIdentifier(const StoreOpenerDesktop& desktop, std::int32_t processID) {
  const auto identity = platform::desktopApplicationIdentity(processID, desktop.inventory);
  if (!identity || !identity->bundleIdentifier) return std::nullopt;
  return chromeApplicationIdentifier(*identity->bundleIdentifier);
}

// A window element an application attribute names: nullopt for "no value"; `accessibilityUnavailable`
// for any other failure, or an element without a process or a window number.
StoreOpenRead<std::optional<WindowIdentity>> readApplicationWindow(platform::AccessibilityClient& client,
                                                                   const platform::AccessibilityElement& application,
                                                                   std::string_view attribute) {
  auto value = client.copyAttributeValue(application, attribute);
  if (value) {
    if (const auto* code = value->as<platform::AccessibilityError>()) value = std::unexpected(*code);
  }
  if (!value && value.error() == platform::AccessibilityError::noValue) return std::optional<WindowIdentity>();
  if (!value) return failed(Failure::Case::accessibilityUnavailable);
  const auto* window = value->as<platform::AccessibilityElement>();
  if (window == nullptr) return failed(Failure::Case::accessibilityUnavailable);
  const auto processID = client.getPid(*window);
  if (!processID || *processID < 1) return failed(Failure::Case::accessibilityUnavailable);
  const auto windowID = client.windowNumber(*window);
  if (!windowID || *windowID == 0) return failed(Failure::Case::accessibilityUnavailable);
  return std::optional<WindowIdentity>(WindowIdentity{*windowID, *processID});
}

}  // namespace

StoreOpenStep validateSourceWindow(const StoreOpenerDesktop& desktop,
                                   const ConversationBrowserStoreOpenSource& source) {
  const auto records = desktop.windowList.copyWindowRecords(source.windowID);
  if (!records || records->size() != 1) return failed(Failure::Case::sourceWindowUnavailable);
  const auto& record = records->front();
  const auto windowID = platform::exactIntegerWithin(record.find(key::windowNumber), 0, UINT32_MAX);
  const auto owner = platform::exactIntegerWithin(record.find(key::ownerPID), INT32_MIN, INT32_MAX);
  if (!windowID || *windowID != source.windowID || !owner || *owner != source.processID ||
      !processRuns(source.processID) ||
      runningApplicationIdentifier(desktop, source.processID) != chromeApplicationIdentifier(source.bundleIdentifier)) {
    return failed(Failure::Case::sourceWindowOwnerMismatch);
  }
  const auto* layer = record.find(key::layer);
  if (layer == nullptr || !layer->isNumber() || layer->numberValue() != 0.0) {
    return failed(Failure::Case::sourceWindowIneligible);
  }
  return {};
}

StoreOpenRead<platform::AccessibilityElement> locateSourceWindowElement(const StoreOpenerDesktop& desktop,
                                                                        WindowIdentity identity) {
  auto element = AXWindowElementLocator(desktop.accessibility).locateWindowElement(identity);
  if (!element) return failed(Failure::Case::accessibilityUnavailable);
  const auto processID = AXWindowIdentityReader(desktop.accessibility).readProcessID(*element, identity);
  const auto windowID = AXWindowIDReader(desktop.accessibility).readWindowID(*element, identity);
  if (!processID || *processID != identity.processID || !windowID || *windowID != identity.windowID) {
    return failed(Failure::Case::accessibilityUnavailable);
  }
  return std::move(*element);
}

bool elementStandsFor(const StoreOpenerDesktop& desktop, const platform::AccessibilityElement& element,
                      WindowIdentity identity) {
  const auto processID = desktop.accessibility.getPid(element);
  const auto windowID = desktop.accessibility.windowNumber(element);
  return processID && *processID == identity.processID && windowID && *windowID == identity.windowID;
}

StoreOpenRead<bool> isTargetWindowFocused(const StoreOpenerDesktop& desktop,
                                          const platform::AccessibilityElement& window, WindowIdentity identity) {
  if (!elementStandsFor(desktop, window, identity) || !processRuns(identity.processID)) {
    return failed(Failure::Case::sourceWindowUnavailable);
  }
  if (desktop.workspace.frontmostApplicationProcessID() != identity.processID) return false;
  const auto application = desktop.accessibility.applicationElement(identity.processID);
  for (const std::string_view attribute : {"AXFocusedWindow", "AXMainWindow"}) {
    const auto named = readApplicationWindow(desktop.accessibility, application, attribute);
    if (!named) return std::unexpected(named.error());
    if (!*named || **named != identity) return false;
  }
  return desktop.workspace.frontmostApplicationProcessID() == identity.processID;
}

StoreOpenStep activateTargetWindow(const StoreOpenerDesktop& desktop, const platform::AccessibilityElement& window,
                                   WindowIdentity identity) {
  const auto focused = isTargetWindowFocused(desktop, window, identity);
  if (!focused) return std::unexpected(focused.error());
  if (*focused) return {};
  if (!processRuns(identity.processID)) return failed(Failure::Case::sourceWindowUnavailable);
  // The application, its frontmost state and its focused window in one request to the window manager,
  // whose acceptance is not trusted: the focus checks decide. A window without the raise action was
  // raised by the activation.
  bool activated = desktop.activation.activateWindow(identity.windowID) == 0;
  if (activated) {
    const auto raised = desktop.accessibility.performAction(window, "AXRaise");
    activated = raised || raised.error() == platform::AccessibilityError::actionUnsupported ||
                raised.error() == platform::AccessibilityError::attributeUnsupported;
  }
  if (activated) return {};
  const auto focusedNow = isTargetWindowFocused(desktop, window, identity);
  if (!focusedNow) return std::unexpected(focusedNow.error());
  if (*focusedNow) return {};
  return failed(Failure::Case::targetActivationFailed);
}

StoreOpenRead<platform::DesktopRect> readTargetWindowFrame(const StoreOpenerDesktop& desktop,
                                                           const platform::AccessibilityElement& window,
                                                           WindowIdentity identity) {
  const auto position = desktop.accessibility.copyAttributeValue(window, "AXPosition");
  const auto size = desktop.accessibility.copyAttributeValue(window, "AXSize");
  const auto* origin = position ? position->as<platform::DesktopPoint>() : nullptr;
  const auto* extent = size ? size->as<platform::AccessibilitySize>() : nullptr;
  if (origin == nullptr || extent == nullptr) return failed(Failure::Case::accessibilityUnavailable);
  const platform::DesktopRect frame{origin->x, origin->y, extent->width, extent->height};
  const bool finite =
      std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.width) && std::isfinite(frame.height);
  if (!finite || frame.width <= 0 || frame.height <= 0 || !elementStandsFor(desktop, window, identity)) {
    return failed(Failure::Case::accessibilityUnavailable);
  }
  return frame;
}

StoreOpenRead<ChromeFrontWindow> readFrontWindow(const StoreOpenerDesktop& desktop, std::int32_t processID) {
  const auto windows = desktop.windowList.copyOnScreenWindowList();
  if (!windows) return failed(Failure::Case::automationReadFailed, 0);
  for (const auto& record : *windows) {
    const auto owner = platform::exactIntegerWithin(record.find(key::ownerPID), INT32_MIN, INT32_MAX);
    const auto* layer = record.find(key::layer);
    if (owner != processID || layer == nullptr || layer->numberValue() != 0.0) continue;
    const auto windowID = platform::exactIntegerWithin(record.find(key::windowNumber), 1, UINT32_MAX);
    const auto* bounds = record.find(key::bounds);
    const auto frame = bounds != nullptr ? platform::rectFromBoundsRecord(*bounds) : std::nullopt;
    if (!windowID || !frame || !(frame->width > 0) || !(frame->height > 0)) {
      return failed(Failure::Case::automationResponseInvalid);
    }
    return ChromeFrontWindow{static_cast<std::uint32_t>(*windowID), *frame};
  }
  return failed(Failure::Case::automationReadFailed, kChromeNoSuchWindowError);
}

double largestFrameDifference(const platform::DesktopRect& a, const platform::DesktopRect& b) {
  return std::max(
      {std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.width - b.width), std::abs(a.height - b.height)});
}

}  // namespace wayfern
