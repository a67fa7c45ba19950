#include "app/computer_use/input/menu_protection/menu_event_tap.hpp"

#include <limits>

namespace wayfern {

std::expected<std::unique_ptr<MacOSComputerMenuEventTapPort>, MacOSComputerMenuEventTapFailure>
MacOSComputerX11MenuEventTapSource::createTap(std::int32_t, std::uint64_t, MacOSComputerMenuTapCallback) {
  return std::unexpected(MacOSComputerMenuEventTapFailure::symbolUnavailable);
}

std::expected<std::unique_ptr<MacOSComputerMenuEventTap>, MacOSComputerMenuEventTapFailure> MacOSComputerMenuEventTap::create(
    MacOSComputerMenuEventTapSource& source, platform::WindowListQueries& windows, std::int32_t processID,
    std::int32_t applicationPID, std::optional<std::int32_t> menuPID) {
  std::unique_ptr<MacOSComputerMenuEventTap> tap(new MacOSComputerMenuEventTap(applicationPID, menuPID));
  // The port dies with the tap, and with it the callback, so the raw pointers stay valid while it runs.
  auto port = source.createTap(processID, menu_tap_event::mask,
                               [self = tap.get(), &windows](const MacOSComputerMenuTappedEvent& event) {
                                 return self->shouldSuppress(event.type, windowOwnerProcessID(event, windows));
                               });
  if (!port) return std::unexpected(port.error());
  tap->port_ = std::move(*port);
  return tap;
}

MacOSComputerMenuEventTap::~MacOSComputerMenuEventTap() { release(); }

bool MacOSComputerMenuEventTap::shouldSuppress(std::uint32_t eventType, std::optional<std::int32_t> owner) {
  if (eventType == menu_tap_event::tapDisabledByTimeout || eventType == menu_tap_event::tapDisabledByUserInput) {
    disabled_ = true;
    return false;
  }
  if (!owner || *owner < 1 || *owner == applicationPID_ || owner == menuPID_) return false;
  ++suppressedCount_;
  return true;
}

std::optional<std::int32_t> MacOSComputerMenuEventTap::windowOwnerProcessID(const MacOSComputerMenuTappedEvent& event,
                                                                            platform::WindowListQueries& windows) {
  if (!event.windowNumber || *event.windowNumber < 1 ||
      *event.windowNumber > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  const auto windowID = static_cast<std::uint32_t>(*event.windowNumber);
  const auto records = windows.copyWindowRecords(windowID);
  if (!records || records->size() != 1) return std::nullopt;
  const auto& record = records->front();
  const auto* number = record.find(platform::window_record_key::windowNumber);
  const auto* owner = record.find(platform::window_record_key::ownerPID);
  if (number == nullptr || owner == nullptr || !number->isNumber() || !owner->isNumber()) return std::nullopt;
  const auto numberValue = number->integerValue();
  if (!numberValue || static_cast<std::uint32_t>(*numberValue) != windowID) return std::nullopt;
  const auto ownerValue = owner->integerValue();
  if (!ownerValue || *ownerValue < 1 || *ownerValue > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(*ownerValue);
}

void MacOSComputerMenuEventTap::release() {
  if (!port_) return;
  port_->disable();
  port_.reset();
}

bool MacOSComputerMenuEventTap::isActive() const { return port_ && port_->isEnabled(); }

bool MacOSComputerMenuEventTap::isDisabled() const { return disabled_ || !isActive(); }

}  // namespace wayfern
