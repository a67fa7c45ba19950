#pragma once
// Why the display that manages a window could not be named.
#include <cstdint>
#include <string>

#include "foundation/text/case_name.hpp"

namespace platform {

struct WindowManagedDisplayFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, queryFailed, invalidDisplayIdentifier, windowIdentityChanged,
                               displayNotInTopology, frameworkUnavailable, symbolUnavailable, connectionUnavailable)

  Kind kind;
  // The window asked about, for the three cases that name it.
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  // For `displayNotInTopology` only.
  std::uint32_t displayID = 0;

  static WindowManagedDisplayFailure ofWindow(Kind kind, std::uint32_t windowID, std::int32_t processID) {
    return {kind, windowID, processID, 0};
  }

  std::string describe() const;
  friend bool operator==(const WindowManagedDisplayFailure&, const WindowManagedDisplayFailure&) = default;
};

}  // namespace platform
