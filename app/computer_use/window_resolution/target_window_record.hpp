#pragma once
// The window server's record of a target window: which process owns it, as the server knows it (never
// what the application says of itself), its frame and the kind of window its layer makes it.
#include <cstdint>
#include <limits>
#include <optional>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

struct MacOSComputerTargetWindowRecord {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  std::optional<platform::DesktopRect> frame;  // none when the record holds no usable bounds
  ComputerRelatedWindowKind kind = ComputerRelatedWindowKind::window;
  friend bool operator==(const MacOSComputerTargetWindowRecord&, const MacOSComputerTargetWindowRecord&) = default;
};

// The window server's layer of pop-up menus (on X11, the override-redirect windows menus open in).
inline constexpr std::int64_t kPopUpMenuWindowLayer = 101;

// `menu` for the pop-up menu layer, else `window`. The other kinds a layer can imply belong to the
// window listing; window resolution tells only menus apart.
ComputerRelatedWindowKind windowKindOfLayer(std::optional<std::int64_t> layer);

// `windowUnavailable` when the server has no record of the window, `windowOwnerInvalid` when the record
// names no owner.
InspectResult<MacOSComputerTargetWindowRecord> readTargetWindow(platform::WindowListQueries& windows, std::uint32_t windowID);

}  // namespace wayfern
