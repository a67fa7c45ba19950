#pragma once
// The processes of the system as /proc shows them, read with bounds: the ids, each one's program, its
// arguments and its parent. The inspection takes the table as an interface so that a test can give it
// what a live system will not (two Chrome main processes, an unreadable argument area).
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::size_t kProcessTableMaximumProcesses = 16'383;
inline constexpr std::size_t kProcessArgumentsMaximumBytes = 1'048'576;
inline constexpr std::size_t kProcessArgumentsMaximumCount = 4096;

struct ProcessArgumentsFailure {
  enum class Kind {
    unreadable,  // the area could not be read, or is larger than kProcessArgumentsMaximumBytes
    malformed,   // no arguments, more than kProcessArgumentsMaximumCount, or no final NUL
  };
  Kind kind = Kind::unreadable;
  int errorNumber = 0;
  friend bool operator==(const ProcessArgumentsFailure&, const ProcessArgumentsFailure&) = default;
};

struct ProcessParentage {
  std::int32_t processID = 0;
  std::int32_t parentProcessID = 0;
  friend bool operator==(const ProcessParentage&, const ProcessParentage&) = default;
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // Every process id above 0, in the order listed; errno when the table cannot be listed or holds more
  // than kProcessTableMaximumProcesses.
  virtual std::expected<std::vector<std::int32_t>, int> processIDs() = 0;
  // The program the process runs (the link of /proc/<pid>/exe, a " (deleted)" suffix removed), or errno.
  virtual std::expected<std::string, int> executablePath(std::int32_t processID) = 0;
  // The argument list, the program's own argument first; invalid UTF-8 replaced.
  virtual std::expected<std::vector<std::string>, ProcessArgumentsFailure> arguments(std::int32_t processID) = 0;
  // The process's parent from /proc/<pid>/stat; ESRCH for a process that is gone, EINVAL for a status
  // that does not parse.
  virtual std::expected<ProcessParentage, int> parentage(std::int32_t processID) = 0;
};

// The table of this system.
ProcessTable& systemProcessTable();

// The arguments of a NUL-separated argument area, as /proc/<pid>/cmdline holds it.
std::expected<std::vector<std::string>, ProcessArgumentsFailure> splitProcessArguments(std::string_view area);

}  // namespace platform
