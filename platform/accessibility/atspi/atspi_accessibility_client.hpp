#pragma once
// AtspiAccessibilityClient: AccessibilityClient over AT-SPI 2, spoken over GDBus on the accessibility
// bus, with window facts from the X display.
//
// - Calls wait for their element's messaging time-out (kDefaultAccessibilityMessagingTimeout unless
//   set, per element or per application element) on the calling thread only; a stopped or hung target
//   answers `cannotComplete` then. A call to an element of this very process made on the thread that
//   owns GLib's default context (the GTK main thread) is refused with `cannotComplete`: that thread is
//   the one that would have to answer it.
// - Roles, states and actions read in the client's vocabulary (atspi_vocabulary.hpp). Window elements
//   are matched to their X window by owner, title and size (frame_window_match.hpp); their
//   "AXPosition"/"AXSize" are the window's outer frame, the same bounds as the desktop layer's window
//   records; writing them asks the window manager for that outer frame (`_NET_MOVERESIZE_WINDOW`).
//   Other elements' frames are their toolkit's window-relative extents placed on the window's
//   content area (GTK 4 gives window-relative extents even when asked for screen coordinates); those
//   of an open menu's elements are placed on the menu's own popup window, matched by size.
// - Scroll areas give their scroll bars and contents, scroll bars their position in 0..1; their page
//   actions and scroll-bar value writes turn the wheel through XTest, which moves the pointer
//   (atspi_scrolling.hpp).
// - "AXVisibleChildren"/"AXVisibleRows" are the children whose extents meet the viewport (the
//   element's extents cut by its ancestors'), as GTK 4 marks rows "visible" but never "showing".
// - Text ranges count UTF-16 code units; AT-SPI's code-point offsets are converted both ways.
// - An application's "AXFocusedUIElement" is the element AT-SPI last announced taking the focus while
//   it keeps it, else the first focused element of its focused window (searched, at most 4,096).
// - Password text never gives its characters: "AXValue", "AXSelectedText" and "AXNumberOfCharacters"
//   answer `noValue`; writing it stays possible.
// - Notifications: "AXMoved", "AXResized", "AXWindowMiniaturized", "AXWindowDeminiaturized" and
//   "AXUIElementDestroyed" of window elements come from the window system's events (AT-SPI sends none
//   for a move or a minimise); "AXUIElementDestroyed" of other elements from AT-SPI's "defunct";
//   "AXFocusedWindowChanged" of an application element from window activation (AT-SPI, and the
//   workspace's activation of the process); "AXFocusedUIElementChanged", "AXValueChanged",
//   "AXTitleChanged", "AXWindowCreated" and "AXSheetCreated" (a new top-level window), "AXCreated" and
//   "AXLayoutChanged" (children or bounds changed) and "AXElementBusyChanged" from AT-SPI, each also to
//   the observers of the element's application; "AXMenuOpened" and "AXMenuClosed" of an application
//   element from a menu's "showing" state or a menu button's "expanded" state, naming the menu (or its
//   button) as the notification's subject. Others answer `notificationUnsupported`.
// - Once the accessibility bus is gone, calls answer `apiDisabled` until a bus is back; after that, an
//   application that registered on the old bus answers `apiDisabled` while it shows none on the new
//   one (busLossOfWindow tells the two apart).
// - Trust: the accessibility bus could be reached. The sandbox probe reports a Flatpak sandbox.
#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/main_context_post.hpp"
#include "platform/desktop/window_event_monitor.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace platform {

struct AtspiAccessibilityClientOptions {
  // The session bus that names the accessibility bus; empty: this session's.
  std::string sessionBusAddress;
  // The X display (":3"); never an inherited DISPLAY.
  std::string displayName;
  // Where notifications are delivered.
  MainContextPost post;
  // Window events of the display; without it, window notifications are unsupported. Must outlive the
  // client.
  WindowEventMonitor* windowEvents = nullptr;
  // Activations of applications, for "AXFocusedWindowChanged"; optional. Must outlive the client.
  WorkspaceEvents* workspace = nullptr;
  // For reaching the buses and the X display when opening, and for X reads.
  std::chrono::milliseconds openTimeout{5000};
};

struct AtspiClientCore;

class AtspiAccessibilityClient final : public AccessibilityClient {
 public:
  // Fails when the X display cannot be opened. An accessibility bus that cannot be reached leaves a
  // client that is not trusted (`apiDisabled` everywhere).
  static std::expected<std::unique_ptr<AtspiAccessibilityClient>, std::string> open(
      AtspiAccessibilityClientOptions options);
  ~AtspiAccessibilityClient() override;
  AtspiAccessibilityClient(const AtspiAccessibilityClient&) = delete;
  AtspiAccessibilityClient& operator=(const AtspiAccessibilityClient&) = delete;

  // Why the accessibility bus could not be reached; empty when it was.
  const std::string& busFailure() const;

  bool isProcessTrusted() override;
  SandboxProbe probeSandbox() override;
  // Within the scope every call's reply is kept in one batch: a call made ahead again, or read again
  // after it was made ahead, is not made again.
  std::unique_ptr<AccessibilityReadScope> beginReadScope() override;
  AccessibilityElement applicationElement(std::int32_t processID) override;
  AccessibilityResult<AccessibilityValue> copyAttributeValue(const AccessibilityElement& element,
                                                             std::string_view attribute) override;
  AccessibilityResult<std::vector<AccessibilityValue>> copyMultipleAttributeValues(
      const AccessibilityElement& element, std::span<const std::string> attributes) override;
  // The calls of all the elements are made in a few batches, each sent at once (atspi_read_ahead.hpp).
  std::vector<AccessibilityResult<std::vector<AccessibilityValue>>> copyMultipleAttributeValuesOfElements(
      std::span<const AccessibilityElement> elements, std::span<const std::string> attributes) override;
  AccessibilityResult<std::int64_t> getAttributeValueCount(const AccessibilityElement& element,
                                                           std::string_view attribute) override;
  AccessibilityResult<std::vector<AccessibilityValue>> copyAttributeValues(const AccessibilityElement& element,
                                                                           std::string_view attribute,
                                                                           std::int64_t index,
                                                                           std::int64_t maximumCount) override;
  AccessibilityResult<bool> isAttributeSettable(const AccessibilityElement& element,
                                                std::string_view attribute) override;
  // The calls of all the elements are made at once, as few batches as the reads need.
  std::vector<AccessibilityResult<bool>> isAttributeSettableOfElements(std::span<const AccessibilityElement> elements,
                                                                       std::string_view attribute) override;
  AccessibilityResult<AccessibilityValue> copyParameterizedAttributeValue(const AccessibilityElement& element,
                                                                          std::string_view attribute,
                                                                          const AccessibilityValue& parameter) override;
  AccessibilityResult<std::vector<std::string>> copyAttributeNames(const AccessibilityElement& element) override;
  AccessibilityResult<std::vector<std::string>> copyActionNames(const AccessibilityElement& element) override;
  std::vector<AccessibilityResult<std::vector<std::string>>> copyActionNamesOfElements(
      std::span<const AccessibilityElement> elements) override;
  AccessibilityResult<void> setAttributeValue(const AccessibilityElement& element, std::string_view attribute,
                                              const AccessibilityValue& value) override;
  AccessibilityResult<void> performAction(const AccessibilityElement& element, std::string_view action) override;
  AccessibilityResult<void> setMessagingTimeout(const AccessibilityElement& element, double seconds) override;
  AccessibilityResult<std::int32_t> getPid(const AccessibilityElement& element) override;
  AccessibilityResult<std::uint32_t> windowNumber(const AccessibilityElement& element) override;
  std::optional<std::string> windowNumberFailureReason(const AccessibilityElement& element) override;
  // After the accessibility bus went away (atspi_bus_loss.hpp).
  std::optional<AccessibilityBusLoss> busLossOfWindow(std::uint32_t windowID) override;
  AccessibilityResult<AccessibilityObserverToken> createObserver(std::int32_t processID,
                                                                 AccessibilityNotificationHandler handler) override;
  AccessibilityResult<void> addNotification(AccessibilityObserverToken observer, const AccessibilityElement& element,
                                            std::string_view notification) override;
  AccessibilityResult<void> removeNotification(AccessibilityObserverToken observer,
                                               const AccessibilityElement& element,
                                               std::string_view notification) override;
  void destroyObserver(AccessibilityObserverToken observer) override;

 private:
  explicit AtspiAccessibilityClient(std::unique_ptr<AtspiClientCore> core);
  // Stops watching the windows no observer wants events of any more.
  void dropUnwantedWindowWatches();
  // `notification` of `element` from the window manager's events of `windowID`.
  AccessibilityResult<void> watchWindowEvents(AccessibilityObserverToken observer, const AccessibilityElement& element,
                                              std::string_view notification, std::uint32_t windowID);
  std::unique_ptr<AtspiClientCore> core_;
};

}  // namespace platform
