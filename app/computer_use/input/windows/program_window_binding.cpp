#include "app/computer_use/input/windows/program_window_binding.hpp"

namespace wayfern {

bool MacOSComputerProgramWindowBinding::allowsOwner(std::uint32_t window, std::int32_t ownerProcessID) const {
  if (window != windowID) return true;
  if (ownerProcessID != process.processID) return false;
  const auto owner = platform::readProcessInstanceIdentity(ownerProcessID);
  return owner && *owner == process;
}

}  // namespace wayfern
