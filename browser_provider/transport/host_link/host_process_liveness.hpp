#pragma once
// Whether a native host's published process id still names a running process. A stale record (its
// host ended without removing it) is skipped without an issue.
#include <sys/types.h>

namespace browser_provider {

class CorvaneZurireviBrowserHostProcessLivenessReading {
 public:
  virtual ~CorvaneZurireviBrowserHostProcessLivenessReading() = default;
  virtual bool isProcessAlive(pid_t processID) const = 0;
};

// A process id of 0 or less is dead; otherwise alive unless a null signal answers "no such process"
// (a process of another user answers "not permitted" and counts as alive).
class CorvaneZurireviBrowserHostProcessLivenessReader final : public CorvaneZurireviBrowserHostProcessLivenessReading {
 public:
  bool isProcessAlive(pid_t processID) const override;
};

}  // namespace browser_provider
