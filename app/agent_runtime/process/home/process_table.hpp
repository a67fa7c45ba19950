#pragma once
// The system's process list as the runtime-home check needs it: the processes of one user with their
// short names, and the environment block of one process. An interface, so tests can also script
// answers a real system will not give on demand (an unreadable environment, a process that vanishes).
#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

namespace wayfern {

struct ProcessTableEntry {
  pid_t processIdentifier = 0;
  bool zombie = false;
  std::string shortName;  // the kernel's short name (at most 15 bytes on Linux); may be empty
  friend bool operator==(const ProcessTableEntry&, const ProcessTableEntry&) = default;
};

struct ProcessListFailure {
  int errorNumber = 0;  // EIO when the list could be read but not understood
  friend bool operator==(const ProcessListFailure&, const ProcessListFailure&) = default;
};

enum class EnvironmentBlockUnavailable {
  processGone,  // ended (or only a zombie is left) before its environment could be read
  unreadable,
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // Processes whose effective user is `effectiveUser`, in the system's order.
  virtual std::expected<std::vector<ProcessTableEntry>, ProcessListFailure> processesOfUser(
      uid_t effectiveUser) const = 0;
  // The process's environment as it was given at exec: "NAME=value" entries, each ended by a zero byte.
  virtual std::expected<std::string, EnvironmentBlockUnavailable> environmentBlock(pid_t process) const = 0;
};

}  // namespace wayfern
