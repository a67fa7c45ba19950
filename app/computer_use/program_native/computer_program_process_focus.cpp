#include "app/computer_use/program_native/computer_program_process_focus.hpp"

namespace wayfern {

std::expected<std::optional<ComputerProgramFocusedWindow>, std::string> DesktopProcessFocus::focusedWindow(
    std::int32_t processID) {
  const auto active = activation_.activeWindow();
  if (!active) return std::nullopt;
  const auto records = windows_.copyWindowRecords(*active);
  if (!records) return std::unexpected("readFailed: the window server gave no record of the active window " + std::to_string(*active));
  for (const auto& record : *records) {
    const auto* owner = record.find(platform::window_record_key::ownerPID);
    const auto ownerID = owner != nullptr ? owner->integerValue() : std::nullopt;
    if (ownerID && *ownerID == processID) return ComputerProgramFocusedWindow{*active, processID};
  }
  return std::nullopt;
}

}  // namespace wayfern
