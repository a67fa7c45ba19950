#pragma once
// Whether a process descends from another, walked up the parents /proc/<pid>/stat names: how the
// provider tells that an extension connection's native host runs under the source window's Chrome.
// Each step pairs the process read with the id asked for, never with its place in a list.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/browser_installation/process_table.hpp"

namespace browser_provider {

struct BrowserSourceProcessAncestryObservation {
  struct Unavailable {
    // "processIdentityUnavailable", "processAncestryCycle", "processAncestryReadFailed" (with the errno) or
    // "processAncestryDepthExceeded".
    std::string reason;
    std::optional<std::int32_t> systemCode;
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  struct Matches {
    friend bool operator==(const Matches&, const Matches&) = default;
  };
  struct Different {
    friend bool operator==(const Different&, const Different&) = default;
  };
  std::variant<Unavailable, Matches, Different> value;

  // At most 16 reads: an ancestor up to 15 parent steps above `start` matches; a chain that reaches
  // process 1 or 0 first is different.
  static BrowserSourceProcessAncestryObservation observe(
      std::int32_t ancestor, std::int32_t start, platform::ProcessTable& processes = platform::systemProcessTable());

  friend bool operator==(const BrowserSourceProcessAncestryObservation&,
                         const BrowserSourceProcessAncestryObservation&) = default;
};

}  // namespace browser_provider
