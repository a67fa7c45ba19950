#include "workers/owned_browser_worker/owned_worker_exit.hpp"

#include <unistd.h>

namespace workers {

void endOwnedWorkerProcess(int status) { ::_exit(status); }

}  // namespace workers
