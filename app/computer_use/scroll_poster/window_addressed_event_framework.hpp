#pragma once
// The window server's facility for events addressed to a window rather than to the pointer's place:
// a setter of an event's window-relative location, found by name, and posting an event to one
// process. Whoever builds the scroll poster opens it; an unopened facility is no facility.
#include <cstdint>
#include <functional>
#include <string_view>

#include "app/computer_use/pointer_input/pointer_event_factory.hpp"

namespace wayfern {

// An event as the poster prepared it: its location and window set from its route, the local point
// the setter gave it, and the time it was posted.
struct WindowAddressedPreparedEvent {
  MacOSComputerPointerEvent event;
  platform::DesktopPoint windowLocation;
  std::uint64_t timestampNanoseconds = 0;
  friend bool operator==(const WindowAddressedPreparedEvent&, const WindowAddressedPreparedEvent&) = default;
};

class WindowAddressedEventFramework {
 public:
  using WindowLocationSetter = std::function<void(WindowAddressedPreparedEvent&, platform::DesktopPoint)>;

  virtual ~WindowAddressedEventFramework() = default;
  // The function of that name, or an empty function when the facility has none.
  virtual WindowLocationSetter lookUpSymbol(std::string_view name) = 0;
  // Whether the process's window takes events addressed to it at all; a window that ignores them
  // would swallow the whole batch without a trace.
  virtual bool deliversTo(const MacOSComputerWindowAddressedEventRoute& route) = 0;
  // Hands the event to the process; its window and location say where it lands.
  virtual void postToProcess(const WindowAddressedPreparedEvent& event, std::int32_t processID) = 0;
};

}  // namespace wayfern
