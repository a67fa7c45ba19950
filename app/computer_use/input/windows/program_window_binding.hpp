#pragma once
// MacOSComputerProgramWindowBinding: a program run bound to one window of one process instance. Any
// other window may have any owner; the bound window must still belong to the very process instance
// it was bound to, not to a new process that reuses its id.
#include <cstdint>

#include "platform/process_instance_identity.hpp"

namespace wayfern {

struct MacOSComputerProgramWindowBinding {
  std::uint32_t windowID = 0;
  platform::ProcessInstanceIdentity process;

  // Reads the owner's start time when the window is the bound one.
  bool allowsOwner(std::uint32_t window, std::int32_t ownerProcessID) const;
};

}  // namespace wayfern
