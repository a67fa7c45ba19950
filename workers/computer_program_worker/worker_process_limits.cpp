#include "workers/computer_program_worker/worker_process_limits.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "foundation/computer_program_wire/computer_program_wire.hpp"
#include "workers/worker_process/worker_process_start.hpp"

namespace workers {

void prepareWorkerProcess() {
  ::signal(SIGPIPE, SIG_DFL);
  forbidCoreFiles();
  closeInheritedDescriptors();
}

bool installCellCpuLimit() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return false;
  rlimit limit{};
  if (::getrlimit(RLIMIT_CPU, &limit) != 0) return false;
  const auto used = static_cast<rlim_t>(usage.ru_utime.tv_sec) + static_cast<rlim_t>(usage.ru_stime.tv_sec);
  const rlim_t soft = used + foundation::ComputerProgramWire::kCellCpuSeconds;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < soft) return false;
  limit.rlim_cur = soft;
  return ::setrlimit(RLIMIT_CPU, &limit) == 0;
}

}  // namespace workers
