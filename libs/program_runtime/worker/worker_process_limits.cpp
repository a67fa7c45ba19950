#include "libs/program_runtime/worker/worker_process_limits.hpp"

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "libs/program_runtime/wire/computer_program_wire.hpp"
#include "libs/program_runtime/worker/worker_process_start.hpp"

namespace program_runtime {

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
  const rlim_t soft = used + program_runtime::ComputerProgramWire::kCellCpuSeconds;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < soft) return false;
  limit.rlim_cur = soft;
  return ::setrlimit(RLIMIT_CPU, &limit) == 0;
}

std::expected<void, int> limitCpuSeconds(unsigned seconds) {
  const rlimit limit{seconds, seconds};
  if (::setrlimit(RLIMIT_CPU, &limit) != 0) return std::unexpected(errno);
  return {};
}

}  // namespace program_runtime
