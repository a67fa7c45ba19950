#pragma once
// PointerMonitor: presses and releases of the pointer's buttons, for events sent to this application
// (local) and to any other (global), and where the pointer is now (bottom-left global coordinates).
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/desktop/desktop_geometry.hpp"

namespace platform {

// The event types keep their numbers; a monitor's mask has bit n set for type n.
enum class PointerEventType : std::uint8_t { leftMouseDown = 1, leftMouseUp = 2, rightMouseDown = 3, rightMouseUp = 4 };
using PointerEventMask = std::uint64_t;
constexpr PointerEventMask pointerEventMask(PointerEventType type) {
  return PointerEventMask{1} << static_cast<unsigned>(type);
}

struct PointerEvent {
  PointerEventType type;
  DesktopPoint location;
  friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

using PointerMonitorToken = std::uint64_t;
using PointerEventHandler = std::function<void(const PointerEvent&)>;

class PointerMonitor {
 public:
  virtual ~PointerMonitor() = default;
  // nullopt when the monitor cannot be installed. Handlers run on the main context.
  virtual std::optional<PointerMonitorToken> addLocalMonitor(PointerEventMask mask, PointerEventHandler handler) = 0;
  virtual std::optional<PointerMonitorToken> addGlobalMonitor(PointerEventMask mask, PointerEventHandler handler) = 0;
  // An unknown token does nothing. After it returns the handler is not called again.
  virtual void removeMonitor(PointerMonitorToken token) = 0;
  virtual DesktopPoint mouseLocation() = 0;
};

}  // namespace platform
