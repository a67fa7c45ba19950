#pragma once
// MacOSComputerPointerTargetResolver: routes a window number for pointer events. It reads the window's
// exact record, holds the owner to the one the request started with, proves every window-local point
// inside the window (far edges outside) and, for input that goes through the real pointer, proves
// that the window is the topmost one under each point: a point covered by another window fails with
// that window's number, so nothing reaches the wrong window. Calls block on the window server.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "app/computer_use/input/windows/exact_window_record.hpp"
#include "app/computer_use/pointer_input/pointer_route.hpp"
#include "app/computer_use/request_model/computer_pointer_routing_failure.hpp"

namespace wayfern {

class MacOSComputerPointerTargetResolver {
 public:
  explicit MacOSComputerPointerTargetResolver(platform::WindowListQueries& windows) : windows_(windows) {}

  std::expected<MacOSComputerPointerRoute, ComputerPointerRoutingFailure> resolve(
      std::uint32_t windowID, std::optional<std::int32_t> expectedOwner, std::span<const ComputerPointerPoint> points,
      bool verifyHitTest) const;

  // The number of the topmost window at a screen point; nullopt when no window is there or the list
  // cannot be read.
  std::optional<std::uint32_t> windowAt(platform::DesktopPoint screenPoint) const;

  static ComputerPointerRoutingFailure routingFailureOf(MacOSComputerExactWindowRecordFailure failure);

 private:
  platform::WindowListQueries& windows_;
};

}  // namespace wayfern
