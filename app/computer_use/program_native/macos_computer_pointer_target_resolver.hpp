#pragma once
// MacOSComputerProgramPointerTargetResolver: the window pointer events must be addressed to, for a target window
// and points in its own top-left coordinates, with the frames that place the events. Refuses the input when
// the window is gone, changed owner, does not contain a point, or, for foreground delivery, is not the
// topmost window at a point. Blocking: the window server is asked; the input code calls it on its pool.
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "app/computer_use/program_native/computer_program_process_focus.hpp"
#include "app/computer_use/program_native/macos_computer_exact_window_record.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "app/computer_use/request_model/computer_pointer_routing_failure.hpp"
#include "platform/desktop/display_screens.hpp"

namespace wayfern {

struct MacOSComputerPointerTarget {
  std::int32_t ownerProcessID = 0;
  std::uint32_t eventWindow = 0;
  platform::DesktopRect windowFrame;
  bool onScreen = false;
  platform::DesktopRect focusedFrame;
  bool usesTargetFrame = true;
  friend bool operator==(const MacOSComputerPointerTarget&, const MacOSComputerPointerTarget&) = default;
};

struct MacOSComputerPointerScreenPoint {
  std::int32_t ownerProcessID = 0;
  std::uint32_t eventWindow = 0;
  platform::DesktopPoint screen;
  platform::DesktopPoint inEventWindow;
  bool onScreen = false;
  friend bool operator==(const MacOSComputerPointerScreenPoint&, const MacOSComputerPointerScreenPoint&) = default;
};

class MacOSComputerProgramPointerTargetResolver {
 public:
  struct Parts {
    platform::WindowListQueries& windows;
    platform::DisplayScreens& screens;
    ComputerProgramProcessFocus& focus;
    ProcessIdentityReader readIdentity;
  };

  explicit MacOSComputerProgramPointerTargetResolver(Parts parts) : parts_(std::move(parts)) {}

  // `binding` is the program window binding of the running native call, if any.
  std::expected<MacOSComputerPointerTarget, ComputerPointerRoutingFailure> resolve(
      std::uint32_t windowID, std::optional<std::int32_t> expectedOwner, const std::vector<platform::DesktopPoint>& points,
      ComputerPointerResolvedDelivery delivery, const std::optional<MacOSComputerProgramWindowBinding>& binding) const;

  static MacOSComputerPointerScreenPoint screenPoint(const MacOSComputerPointerTarget& target, platform::DesktopPoint point);

 private:
  // The window topmost at a screen point, any layer; nothing when no window covers it.
  std::optional<std::uint32_t> topmostWindowAt(platform::DesktopPoint point) const;

  Parts parts_;
};

}  // namespace wayfern
