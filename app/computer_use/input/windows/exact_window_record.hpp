#pragma once
// The window server's description of exactly one window, every field it is used for checked: who owns
// it (as the server knows it), where it is, its layer and whether it is on screen. Each failure is
// reported at once, the first bad field in the order layer, owner, bounds, on-screen flag.
#include <cstdint>
#include <expected>
#include <optional>

#include "app/computer_use/input/windows/program_window_binding.hpp"
#include "foundation/text/case_name.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

struct MacOSComputerExactWindowRecord {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  platform::DesktopRect bounds;  // top-left global coordinates
  bool isOnScreen = false;
  std::int64_t layer = 0;
  friend bool operator==(const MacOSComputerExactWindowRecord&, const MacOSComputerExactWindowRecord&) = default;
};

FOUNDATION_NAMED_ENUM(MacOSComputerExactWindowRecordFailure, queryUnavailable, windowUnavailable, recordInvalid,
                      windowOwnerInvalid, windowBoundsInvalid)

// Descriptions of other windows and malformed window numbers are skipped. `binding` is the current
// program's window binding, if it has one.
std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure> readExactWindowRecord(
    platform::WindowListQueries& windows, std::uint32_t windowID,
    const std::optional<MacOSComputerProgramWindowBinding>& binding = std::nullopt);

// The same checks over descriptions already read (nullopt: no answer from the server).
std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure> decodeExactWindowRecord(
    const std::optional<platform::WindowRecordList>& descriptions, std::uint32_t windowID,
    const std::optional<MacOSComputerProgramWindowBinding>& binding);

}  // namespace wayfern
