#include "browser_provider/transport/host_link/host_process_liveness.hpp"

#include <signal.h>

#include <cerrno>

namespace browser_provider {

bool CorvaneZurireviBrowserHostProcessLivenessReader::isProcessAlive(pid_t processID) const {
  if (processID <= 0) return false;
  return ::kill(processID, 0) == 0 || errno != ESRCH;
}

}  // namespace browser_provider
