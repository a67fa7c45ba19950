#include "app/computer_use/program_native/macos_computer_exact_window_record.hpp"

namespace wayfern {

std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure> readExactWindowRecord(
    platform::WindowListQueries& windows, std::uint32_t windowID,
    const std::optional<MacOSComputerProgramWindowBinding>& binding, const ProcessIdentityReader& readIdentity) {
  auto record = readExactWindowRecord(windows, windowID);
  if (record && !programWindowBindingAllowsOwner(binding, windowID, record->processID, readIdentity)) {
    return std::unexpected(MacOSComputerExactWindowRecordFailure::windowOwnerInvalid);
  }
  return record;
}

}  // namespace wayfern
