#pragma once
// The start of a Chrome process as a prepared window records it, so that a later look can tell that
// process from another that took its id. The time is the kernel's, counted from boot: unlike an epoch
// time made from the boot time, it does not move when the wall clock is stepped, so two readings of one
// process are always equal.
#include <cstdint>
#include <expected>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

struct ChromeProcessStart {
  std::uint64_t seconds = 0;
  std::uint64_t microseconds = 0;  // below 1,000,000
  friend bool operator==(const ChromeProcessStart&, const ChromeProcessStart&) = default;
};

// Fails with the forwarded "browserProgram.sourceChromeProcessEpochUnavailable", details {"processId",
// "systemCode" (ESRCH for a process that is gone), "observedBytes" (0: nothing usable was read)}, for a
// process id that is not positive, a process that cannot be read, or a start in the first second.
std::expected<ChromeProcessStart, BrowserProgramFailure> readChromeProcessStartEpoch(std::int32_t processID);

}  // namespace browser_provider
