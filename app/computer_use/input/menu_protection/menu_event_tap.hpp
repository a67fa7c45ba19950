#pragma once
// MacOSComputerMenuEventTap: while a menu of the target application is open, a filter in the event
// stream of one process that swallows mouse button and drag events aimed at a window that belongs to
// neither the application nor the process that owns the menu, and counts them. Taps come from a
// MacOSComputerMenuEventTapSource; X11 has no per-process filtering taps, so its source creates none
// and menu protection reports itself unavailable there (see MacOSComputerX11MenuEventTapSource).
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/text/case_name.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

// The event types of the tap's mask (mouse button down, up and dragged of the left, right and other
// buttons) and the two notices that the system disabled a tap.
namespace menu_tap_event {
inline constexpr std::uint32_t leftMouseDown = 1;
inline constexpr std::uint32_t leftMouseUp = 2;
inline constexpr std::uint32_t rightMouseDown = 3;
inline constexpr std::uint32_t rightMouseUp = 4;
inline constexpr std::uint32_t leftMouseDragged = 6;
inline constexpr std::uint32_t rightMouseDragged = 7;
inline constexpr std::uint32_t otherMouseDown = 25;
inline constexpr std::uint32_t otherMouseUp = 26;
inline constexpr std::uint32_t otherMouseDragged = 27;
inline constexpr std::uint32_t tapDisabledByTimeout = 4294967294u;
inline constexpr std::uint32_t tapDisabledByUserInput = 4294967295u;
// One bit per tapped type; mouse moves and wheels pass untapped.
inline constexpr std::uint64_t mask = (1ull << leftMouseDown) | (1ull << leftMouseUp) | (1ull << leftMouseDragged) |
                                      (1ull << rightMouseDown) | (1ull << rightMouseUp) | (1ull << rightMouseDragged) |
                                      (1ull << otherMouseDown) | (1ull << otherMouseUp) | (1ull << otherMouseDragged);
}  // namespace menu_tap_event

// One event as the tap sees it: its type and the window number of its window field, when it has one.
struct MacOSComputerMenuTappedEvent {
  std::uint32_t type = 0;
  std::optional<std::int64_t> windowNumber;
};

// A created tap in a process's event stream; destroying it removes the tap.
class MacOSComputerMenuEventTapPort {
 public:
  virtual ~MacOSComputerMenuEventTapPort() = default;
  // False once the system disabled the tap or it was disabled.
  virtual bool isEnabled() const = 0;
  virtual void disable() = 0;
};

FOUNDATION_NAMED_ENUM(MacOSComputerMenuEventTapFailure, symbolUnavailable, creationFailed, sourceCreationFailed)

// Answers true to swallow the event. Called on whatever thread the source delivers on.
using MacOSComputerMenuTapCallback = std::function<bool(const MacOSComputerMenuTappedEvent&)>;

class MacOSComputerMenuEventTapSource {
 public:
  virtual ~MacOSComputerMenuEventTapSource() = default;
  // A running tap at the head of the process's event stream for the event types of `eventMask`.
  virtual std::expected<std::unique_ptr<MacOSComputerMenuEventTapPort>, MacOSComputerMenuEventTapFailure> createTap(
      std::int32_t processID, std::uint64_t eventMask, MacOSComputerMenuTapCallback callback) = 0;
};

// X11 lets no client drop or hold back another client's input, and neither a grab nor XInput 2 stands
// in: while a GTK 3 or GTK 4 menu is open its toolkit holds the active pointer grab (another client's
// grab fails AlreadyGrabbed), so every click, on any window, goes to the menu's toolkit first, which
// closes the menu on a click outside it; a grab taken before the menu opens would keep the menu from
// grabbing and from getting its own clicks; raw events only watch. There is nothing to create.
class MacOSComputerX11MenuEventTapSource final : public MacOSComputerMenuEventTapSource {
 public:
  std::expected<std::unique_ptr<MacOSComputerMenuEventTapPort>, MacOSComputerMenuEventTapFailure> createTap(
      std::int32_t processID, std::uint64_t eventMask, MacOSComputerMenuTapCallback callback) override;
};

class MacOSComputerMenuEventTap {
 public:
  // A running tap on `processID`. The window list answers whose window an event is aimed at; it must
  // outlive the tap.
  static std::expected<std::unique_ptr<MacOSComputerMenuEventTap>, MacOSComputerMenuEventTapFailure> create(
      MacOSComputerMenuEventTapSource& source, platform::WindowListQueries& windows, std::int32_t processID,
      std::int32_t applicationPID, std::optional<std::int32_t> menuPID);
  ~MacOSComputerMenuEventTap();
  MacOSComputerMenuEventTap(const MacOSComputerMenuEventTap&) = delete;
  MacOSComputerMenuEventTap& operator=(const MacOSComputerMenuEventTap&) = delete;

  // A disabled-tap notice marks the tap disabled and passes; events on no window, on the application's
  // or on the menu process's windows pass; any other is counted and swallowed.
  bool shouldSuppress(std::uint32_t eventType, std::optional<std::int32_t> windowOwnerProcessID);
  // The owner of the event's window: exactly one record of that window number with an owner of at least 1.
  static std::optional<std::int32_t> windowOwnerProcessID(const MacOSComputerMenuTappedEvent& event,
                                                          platform::WindowListQueries& windows);

  // Disables and removes the tap; later events never reach it.
  void release();
  // Still has its port and the port is enabled.
  bool isActive() const;
  // Marked disabled by the system, released, or its port no longer enabled.
  bool isDisabled() const;
  std::int64_t suppressedCount() const { return suppressedCount_.load(); }

 private:
  MacOSComputerMenuEventTap(std::int32_t applicationPID, std::optional<std::int32_t> menuPID)
      : applicationPID_(applicationPID), menuPID_(menuPID) {}

  const std::int32_t applicationPID_;
  const std::optional<std::int32_t> menuPID_;
  std::unique_ptr<MacOSComputerMenuEventTapPort> port_;
  std::atomic<bool> disabled_{false};
  std::atomic<std::int64_t> suppressedCount_{0};
};

}  // namespace wayfern
