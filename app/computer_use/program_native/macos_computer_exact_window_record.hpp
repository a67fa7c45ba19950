#pragma once
// The window server's record of exactly one window, as the input code reads it before acting on a window:
// its owner, frame, on-screen flag and layer. The read applies the program window binding of the running
// call, so a bound window whose owner process instance was replaced reads as `windowOwnerInvalid`.
#include <cstdint>
#include <expected>
#include <optional>

#include "app/computer_use/program_native/macos_computer_program_window_binding.hpp"
#include "foundation/text/case_name.hpp"
#include "platform/desktop/desktop_geometry.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MacOSComputerExactWindowRecordFailure, queryUnavailable, windowUnavailable, recordInvalid,
                      windowOwnerInvalid, windowBoundsInvalid)

struct MacOSComputerExactWindowRecord {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  platform::DesktopRect bounds;
  bool isOnScreen = false;
  std::int64_t layer = 0;
  friend bool operator==(const MacOSComputerExactWindowRecord&, const MacOSComputerExactWindowRecord&) = default;
};

std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure> readExactWindowRecord(
    platform::WindowListQueries& windows, std::uint32_t windowID,
    const std::optional<MacOSComputerProgramWindowBinding>& binding, const ProcessIdentityReader& readIdentity);

}  // namespace wayfern
