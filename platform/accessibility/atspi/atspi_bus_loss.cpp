#include "platform/accessibility/atspi/atspi_bus_loss.hpp"

#include <mutex>

#include "platform/accessibility/atspi/atspi_bus.hpp"
#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

std::optional<AccessibilityBusLoss> atspiBusLossOf(AtspiClientCore& core, std::int32_t processID) {
  if (!core.bus) return std::nullopt;
  if (!core.bus->connected()) return AccessibilityBusLoss::busGone;
  core.forgetTheOldBus();
  {
    std::lock_guard lock(core.mutex);
    if (!core.earlierBuses.processes.contains(processID)) return std::nullopt;
  }
  // An application whose toolkit registered again on the new bus reads as any other.
  if (core.findApplicationPeer(processID, kDefaultAccessibilityMessagingTimeout)) return std::nullopt;
  return AccessibilityBusLoss::applicationOnEarlierBus;
}

std::optional<AccessibilityBusLoss> atspiBusLossOfWindow(AtspiClientCore& core, std::uint32_t windowID) {
  if (!core.bus) return std::nullopt;
  if (!core.bus->connected()) return AccessibilityBusLoss::busGone;
  const auto window = core.windows->window(windowID);
  if (!window || !*window) return std::nullopt;
  return atspiBusLossOf(core, (*window)->processID);
}

}  // namespace platform
