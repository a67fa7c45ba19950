#pragma once
// The keeper's processes: every program it starts dies with it (PR_SET_PDEATHSIG from its one thread),
// and, the keeper being a child subreaper, whatever those programs leave behind (a daemon that forked
// itself away, the bus a launcher started, a process orphaned by a crash) becomes its child too, so
// that `endAll` ends every process started under it. Single-threaded: SIGCHLD stays blocked and is
// waited for, never handled.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// Where a child's standard streams go: a descriptor of ours, or -1 for /dev/null.
struct ChildStreams {
  int input = -1;
  int output = -1;
  int error = -1;
};

class ProcessTree {
 public:
  // Makes this process the subreaper of its descendants and blocks SIGCHLD.
  ProcessTree();
  ProcessTree(const ProcessTree&) = delete;
  ProcessTree& operator=(const ProcessTree&) = delete;

  // Starts `command` (an absolute path first) with exactly `environment`, every signal at its default
  // and none blocked; its process ID, or the error number of the fork or exec that failed.
  std::expected<pid_t, int> spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                                  ChildStreams streams);

  // Reaps every child that has ended, orphans included, and keeps the wait status of each.
  void reapEnded();
  // The wait status of a child that has been reaped.
  std::optional<int> endedStatus(pid_t child) const;
  // Ends every descendant: SIGTERM (and SIGCONT, for one that was stopped), SIGKILL to those still
  // there after `grace`, until none is left.
  void endAll(std::chrono::milliseconds grace);

 private:
  std::vector<pid_t> children() const;

  std::map<pid_t, int> ended_;
};

// The wait status as a shell gives it: the exit code, or 128 plus the signal's number.
int shellStatus(int waitStatus);

}  // namespace platform::testing
