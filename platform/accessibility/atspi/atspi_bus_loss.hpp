#pragma once
// What the client tells of applications it cannot read since the accessibility bus went away. An
// application registers on the bus its toolkit found when it started, and GTK never registers again on a
// bus started after that one ended: its windows stay on the screen with no tree on the new bus. The
// processes seen on a bus the client used before are remembered when it reconnects, so such a window
// answers that its application is on an earlier bus, not an empty tree.
#include <cstdint>
#include <optional>

#include "platform/accessibility/accessibility_client.hpp"

namespace platform {

struct AtspiClientCore;

// `busGone` while no accessibility bus can be reached; `applicationOnEarlierBus` when the process was on
// a bus used before and shows no application on the current one; nullopt otherwise (a client that never
// reached a bus included).
std::optional<AccessibilityBusLoss> atspiBusLossOf(AtspiClientCore& core, std::int32_t processID);

// The same for the process that owns the X window.
std::optional<AccessibilityBusLoss> atspiBusLossOfWindow(AtspiClientCore& core, std::uint32_t windowID);

}  // namespace platform
