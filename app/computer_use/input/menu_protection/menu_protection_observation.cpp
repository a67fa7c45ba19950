#include "app/computer_use/input/menu_protection/menu_protection_observation.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace wayfern {

namespace {

constexpr std::string_view kMenuOpened = "AXMenuOpened";
constexpr std::string_view kMenuClosed = "AXMenuClosed";
constexpr std::string_view kDestroyed = "AXUIElementDestroyed";
constexpr double kApplicationMessagingTimeout = 0.1;

}  // namespace

std::string MacOSComputerMenuObservationFailure::description() const {
  if (kind == Case::observer) return fmt::format("observer({})", status);
  return fmt::format("notification(\"{}\", {})", notificationName, status);
}

std::expected<std::unique_ptr<MacOSComputerMenuProtectionObservation>, MacOSComputerMenuObservationFailure>
MacOSComputerMenuProtectionObservation::start(const MacOSComputerProcessInstanceIdentity& identity,
                                              const MacOSComputerMenuProtectionEnvironment& environment,
                                              NotificationSink sink) {
  std::unique_ptr<MacOSComputerMenuProtectionObservation> observation(
      new MacOSComputerMenuProtectionObservation(identity, environment));
  auto& accessibility = environment.accessibility;
  observation->application_ = accessibility.applicationElement(identity.processID);
  const auto observer = accessibility.createObserver(
      identity.processID, [sink = std::move(sink)](const platform::AccessibilityNotification& notification) {
        if (sink) sink(notification);
      });
  if (!observer) {
    return std::unexpected(MacOSComputerMenuObservationFailure{
        MacOSComputerMenuObservationFailure::Case::observer, {}, platform::accessibilityStatus(observer.error())});
  }
  // From here the destructor destroys the observer on every way out.
  observation->observer_ = *observer;
  (void)accessibility.setMessagingTimeout(observation->application_, kApplicationMessagingTimeout);
  for (const auto name : {kMenuOpened, kMenuClosed}) {
    if (const auto added = accessibility.addNotification(*observer, observation->application_, name); !added) {
      return std::unexpected(MacOSComputerMenuObservationFailure{MacOSComputerMenuObservationFailure::Case::notification,
                                                                 std::string(name),
                                                                 platform::accessibilityStatus(added.error())});
    }
  }
  return observation;
}

MacOSComputerMenuProtectionObservation::~MacOSComputerMenuProtectionObservation() { stopListening(); }

void MacOSComputerMenuProtectionObservation::handle(const std::optional<platform::AccessibilityElement>& element,
                                                    std::string_view notification) {
  if (!observer_) return;
  if (notification == kMenuClosed) {
    if (!sameBurst(element, false)) {
      ++closedCount_;
      releaseTaps();
    }
  } else if (notification == kDestroyed) {
    if (menu_ && element == menu_) releaseTaps();
  } else if (notification == kMenuOpened) {
    if (!sameBurst(element, true)) menuOpened(element);
  }
}

std::optional<platform::AccessibilityElement> MacOSComputerMenuProtectionObservation::menuHolding(
    const std::optional<platform::AccessibilityElement>& element) const {
  if (!element) return std::nullopt;
  auto& accessibility = environment_.accessibility;
  const auto parent = accessibility.copyAttributeValue(*element, "AXParent");
  const auto* found = parent ? parent->as<platform::AccessibilityElement>() : nullptr;
  if (found == nullptr) return std::nullopt;
  const auto role = accessibility.copyAttributeValue(*found, "AXRole");
  const auto* name = role ? role->as<std::string>() : nullptr;
  if (name == nullptr || (*name != "AXMenu" && *name != "AXMenuBar")) return std::nullopt;
  return *found;
}

bool MacOSComputerMenuProtectionObservation::sameBurst(const std::optional<platform::AccessibilityElement>& element,
                                                       bool opened) {
  const auto parent = menuHolding(element);
  const bool same = parent && parent == burstParent_ && opened == burstOpened_;
  burstParent_ = parent;
  burstOpened_ = opened;
  return same;
}

void MacOSComputerMenuProtectionObservation::menuOpened(const std::optional<platform::AccessibilityElement>& menu) {
  ++openedCount_;
  releaseTaps();
  const auto now = environment_.identityOf(identity_.processID);
  if (!now || *now != identity_) {
    failure_ = "menuProtectionProcessChanged";
    stopListening();
    return;
  }
  std::optional<std::int32_t> menuPID;
  if (menu) {
    if (const auto owner = environment_.accessibility.getPid(*menu); owner && *owner >= 1) menuPID = *owner;
  }
  const auto unavailable = [this](const std::string& description) {
    releaseTaps();
    failure_ = "menuProtectionUnavailable: " + description;
  };
  std::vector<std::int32_t> tapped{identity_.processID};
  if (menuPID && *menuPID != identity_.processID) tapped.push_back(*menuPID);
  for (const auto processID : tapped) {
    auto tap = MacOSComputerMenuEventTap::create(environment_.taps, environment_.windows, processID, identity_.processID,
                                                 menuPID);
    if (!tap) return unavailable(std::string(foundation::caseName(tap.error())));
    taps_.push_back(std::move(*tap));
  }
  if (menu) {
    const auto watched = environment_.accessibility.addNotification(*observer_, *menu, kDestroyed);
    if (!watched && watched.error() != platform::AccessibilityError::notificationAlreadyRegistered) {
      return unavailable(MacOSComputerMenuObservationFailure{MacOSComputerMenuObservationFailure::Case::notification,
                                                             std::string(kDestroyed),
                                                             platform::accessibilityStatus(watched.error())}
                             .description());
    }
  }
  menu_ = menu;
  failure_.reset();
}

void MacOSComputerMenuProtectionObservation::releaseTaps() {
  for (auto& tap : taps_) {
    // Counted before the release, so an event swallowed meanwhile is not lost.
    tap->release();
    suppressedCount_ += tap->suppressedCount();
  }
  taps_.clear();
  if (observer_ && menu_) (void)environment_.accessibility.removeNotification(*observer_, *menu_, kDestroyed);
  menu_.reset();
}

void MacOSComputerMenuProtectionObservation::stopListening() {
  releaseTaps();
  if (!observer_) return;
  environment_.accessibility.destroyObserver(*observer_);
  observer_.reset();
}

bool MacOSComputerMenuProtectionObservation::hasDisabledTap() const {
  return std::ranges::any_of(taps_, [](const auto& tap) { return tap->isDisabled(); });
}

std::optional<foundation::Json> MacOSComputerMenuProtectionObservation::counts() const {
  if (openedCount_ < 1) return std::nullopt;
  std::int64_t active = 0;
  std::int64_t suppressed = suppressedCount_;
  for (const auto& tap : taps_) {
    if (tap->isActive()) ++active;
    suppressed += tap->suppressedCount();
  }
  foundation::JsonObject object;
  object["openedCount"] = foundation::Json(openedCount_);
  object["closedCount"] = foundation::Json(closedCount_);
  object["activeTapCount"] = foundation::Json(active);
  object["suppressedCount"] = foundation::Json(suppressed);
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
