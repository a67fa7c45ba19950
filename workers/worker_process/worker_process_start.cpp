#include "workers/worker_process/worker_process_start.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace workers {

void closeInheritedDescriptors() { ::close_range(3, ~0U, 0); }

bool forbidCoreFiles() {
  const rlimit noCore{0, 0};
  return ::setrlimit(RLIMIT_CORE, &noCore) == 0;
}

}  // namespace workers
