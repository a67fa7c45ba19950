#pragma once
// The exact window record the program's native calls read before acting on a window: the input code's,
// with the program window binding of the running call applied through an injected identity reader, so a
// bound window whose owner process instance was replaced reads as `windowOwnerInvalid`.
#include <cstdint>
#include <expected>
#include <optional>

#include "app/computer_use/input/windows/exact_window_record.hpp"
#include "app/computer_use/input/windows/macos_computer_program_window_binding.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure> readExactWindowRecord(
    platform::WindowListQueries& windows, std::uint32_t windowID,
    const std::optional<MacOSComputerProgramWindowBinding>& binding, const ProcessIdentityReader& readIdentity);

}  // namespace wayfern
