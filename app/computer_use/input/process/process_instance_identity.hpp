#pragma once
// MacOSComputerProcessInstanceIdentity: what the input code keeps of another application's process
// across awaits (a lease, a focus state, a window binding): its id and its start time from /proc, so a
// later comparison tells a new process that got the same id apart. The start time counts from boot
// in clock ticks, so two processes started under one id within one tick compare equal.
#include <cstdint>
#include <expected>

#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern {

using MacOSComputerProcessInstanceIdentity = platform::ProcessInstanceIdentity;

class MacOSComputerProcessInstanceIdentityResolver {
 public:
  // `syntheticFocusProcessInspectionFailed` with the system's error number for a process that is gone,
  // never was, or cannot be read.
  static std::expected<MacOSComputerProcessInstanceIdentity, ComputerScrollWindowRoutingFailure> identity(
      std::int32_t processID);
};

}  // namespace wayfern
