#pragma once
// MacOSComputerProgramWindowBinding: a program run bound to one window of one process instance. Any
// other window may have any owner; the bound window must still belong to the very process instance
// it was bound to, not to a new process that reuses its id. It travels to the worker in every answer
// and back in the "windowTarget" of native requests.
#include <cstdint>
#include <optional>

#include "foundation/json/json.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern {

struct MacOSComputerProgramWindowBinding {
  std::uint32_t windowID = 0;
  platform::ProcessInstanceIdentity process;

  // Reads the owner's start time when the window is the bound one.
  bool allowsOwner(std::uint32_t window, std::int32_t ownerProcessID) const;
  // {"windowId", "processId", "startSeconds", "startMicroseconds"}, the start times as decimal texts.
  foundation::Json jsonValue() const;
  // Exactly those four members, in range; nothing otherwise.
  static std::optional<MacOSComputerProgramWindowBinding> fromJSON(const foundation::Json& value);
  friend bool operator==(const MacOSComputerProgramWindowBinding&, const MacOSComputerProgramWindowBinding&) = default;
};

}  // namespace wayfern
