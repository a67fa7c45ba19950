#include "app/computer_use/input/windows/macos_computer_program_window_binding.hpp"

namespace wayfern {

bool programWindowBindingAllowsOwner(const std::optional<MacOSComputerProgramWindowBinding>& binding, std::uint32_t windowID,
                                     std::int32_t processID, const ProcessIdentityReader& readIdentity) {
  if (!binding || binding->windowID != windowID) return true;
  if (binding->process.processID != processID) return false;
  const auto identity = readIdentity(processID);
  return identity && *identity == binding->process;
}

}  // namespace wayfern
