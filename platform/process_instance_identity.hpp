#pragma once
// ProcessInstanceIdentity: one run of a process, told apart from a later process that got the same id.
// The start time is the kernel's, counted from boot (seconds and microseconds), which is all a
// comparison needs and does not move when the wall clock is set.
#include <cstdint>
#include <expected>
#include <string>

namespace platform {

struct ProcessInstanceIdentity {
  std::int32_t processID = 0;
  std::uint64_t startSeconds = 0;
  std::uint64_t startMicroseconds = 0;
  friend bool operator==(const ProcessInstanceIdentity&, const ProcessInstanceIdentity&) = default;
};

struct ProcessIdentityReadFailure {
  std::int32_t processID = 0;
  // The system's error number: ESRCH for a process that is gone, EINVAL for a status it cannot parse.
  int errorNumber = 0;
  std::string describe() const;
  friend bool operator==(const ProcessIdentityReadFailure&, const ProcessIdentityReadFailure&) = default;
};

// The identity of the process running under `processID` now.
std::expected<ProcessInstanceIdentity, ProcessIdentityReadFailure> readProcessInstanceIdentity(std::int32_t processID);

// Whether `identity` still names a running process: the id reads and the start time is the same.
bool processInstanceIsRunning(const ProcessInstanceIdentity& identity);

}  // namespace platform
