#pragma once
// MacOSComputerMenuProtectionObservation: one tool-call scope's watch of one process instance's menus.
// It listens for "AXMenuOpened" and "AXMenuClosed" on the application, and while a menu is open holds a
// tap on the application's process (and one on the process that owns the menu element, when that is
// another), watches the menu's "AXUIElementDestroyed" and counts menus and swallowed events. A menu
// that opens after the process under the id changed stops the watch. Not thread-safe: its owner
// serialises every call, notifications included.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/input/menu_protection/menu_event_tap.hpp"
#include "app/computer_use/input/process/process_instance_identity.hpp"
#include "foundation/json/json.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

// What observing needs of the system; every member outlives the observations made with it.
struct MacOSComputerMenuProtectionEnvironment {
  platform::AccessibilityClient& accessibility;
  MacOSComputerMenuEventTapSource& taps;
  platform::WindowListQueries& windows;
  // The process running under an id now (/proc in the application).
  std::function<std::expected<MacOSComputerProcessInstanceIdentity, platform::ProcessIdentityReadFailure>(std::int32_t)>
      identityOf = platform::readProcessInstanceIdentity;
};

struct MacOSComputerMenuObservationFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, observer, notification);
  Case kind = Case::observer;
  std::string notificationName;  // notification
  std::int32_t status = 0;
  // `observer(-25200)`, `notification("AXMenuOpened", -25207)`.
  std::string description() const;
  friend bool operator==(const MacOSComputerMenuObservationFailure&, const MacOSComputerMenuObservationFailure&) = default;
};

class MacOSComputerMenuProtectionObservation {
 public:
  // Where the observer's notifications go; the owner calls handle() with them.
  using NotificationSink = std::function<void(const platform::AccessibilityNotification&)>;

  static std::expected<std::unique_ptr<MacOSComputerMenuProtectionObservation>, MacOSComputerMenuObservationFailure> start(
      const MacOSComputerProcessInstanceIdentity& identity, const MacOSComputerMenuProtectionEnvironment& environment,
      NotificationSink sink);
  ~MacOSComputerMenuProtectionObservation();
  MacOSComputerMenuProtectionObservation(const MacOSComputerMenuProtectionObservation&) = delete;
  MacOSComputerMenuProtectionObservation& operator=(const MacOSComputerMenuProtectionObservation&) = delete;

  // `element` is the menu for "AXMenuOpened" and "AXUIElementDestroyed"; nothing happens once the
  // observation stopped listening.
  void handle(const std::optional<platform::AccessibilityElement>& element, std::string_view notification);
  void releaseTaps();
  // Releases the taps and ends the listening for good.
  void stopListening();
  // {"openedCount", "closedCount", "activeTapCount", "suppressedCount"}; nothing before a menu opened.
  std::optional<foundation::Json> counts() const;

  const MacOSComputerProcessInstanceIdentity& identity() const { return identity_; }
  const std::optional<std::string>& failure() const { return failure_; }
  // One of the open menu's taps was disabled by the system or is no longer enabled.
  bool hasDisabledTap() const;

 private:
  MacOSComputerMenuProtectionObservation(const MacOSComputerProcessInstanceIdentity& identity,
                                         const MacOSComputerMenuProtectionEnvironment& environment)
      : identity_(identity), environment_(environment) {}
  void menuOpened(const std::optional<platform::AccessibilityElement>& menu);
  // The menu or menu bar among whose items the element sits; nullopt for any other parent.
  std::optional<platform::AccessibilityElement> menuHolding(const std::optional<platform::AccessibilityElement>& element) const;
  // GTK 3 announces one menu's opening as the showing of every menu among its items (an item with a
  // submenu is a menu to AT-SPI, and an item is shown again as its menu is), and its closing likewise:
  // an announcement of a menu among the items of the same menu as the one before, in the same direction,
  // is that same opening or closing. A menu held by anything else (GTK 4's menu button, announced again
  // at every opening without a closing between) is never part of a burst.
  bool sameBurst(const std::optional<platform::AccessibilityElement>& element, bool opened);

  const MacOSComputerProcessInstanceIdentity identity_;
  const MacOSComputerMenuProtectionEnvironment& environment_;
  platform::AccessibilityElement application_;
  std::optional<platform::AccessibilityObserverToken> observer_;
  std::optional<platform::AccessibilityElement> menu_;
  std::vector<std::unique_ptr<MacOSComputerMenuEventTap>> taps_;
  std::optional<std::string> failure_;
  std::optional<platform::AccessibilityElement> burstParent_;
  bool burstOpened_ = false;
  std::int64_t openedCount_ = 0;
  std::int64_t closedCount_ = 0;
  std::int64_t suppressedCount_ = 0;
};

}  // namespace wayfern
