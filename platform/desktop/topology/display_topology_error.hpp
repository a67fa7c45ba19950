#pragma once
// Why the screens do not form a usable desktop topology.
#include <cstdint>
#include <string>

#include "foundation/text/case_name.hpp"

namespace platform {

struct DisplayTopologyError {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, displayIdentifierUnavailable, duplicateDisplayIdentifier, primaryDisplayMissing,
                               invalidPrimaryDisplayOrigin, invalidDisplayFrame, visibleFrameOutsideDisplay, noDisplays)

  Kind kind;
  // The position in the screen list, for `displayIdentifierUnavailable` only.
  std::uint64_t screenIndex = 0;
  // The display concerned; 0 for `displayIdentifierUnavailable` and `noDisplays`.
  std::uint32_t displayID = 0;

  static DisplayTopologyError atScreen(std::uint64_t index) { return {Kind::displayIdentifierUnavailable, index, 0}; }
  static DisplayTopologyError ofDisplay(Kind kind, std::uint32_t displayID) { return {kind, 0, displayID}; }

  std::string describe() const;
  friend bool operator==(const DisplayTopologyError&, const DisplayTopologyError&) = default;
};

}  // namespace platform
