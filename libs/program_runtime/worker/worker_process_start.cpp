#include "libs/program_runtime/worker/worker_process_start.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace program_runtime {

void closeInheritedDescriptors() { ::close_range(3, ~0U, 0); }

bool forbidCoreFiles() {
  const rlimit noCore{0, 0};
  return ::setrlimit(RLIMIT_CORE, &noCore) == 0;
}

}  // namespace program_runtime
