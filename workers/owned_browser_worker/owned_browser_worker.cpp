#include "workers/owned_browser_worker/owned_browser_worker.hpp"

#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "libs/program_runtime/worker/worker_process_start.hpp"
#include "workers/owned_browser_worker/owned_worker.hpp"
#include "workers/owned_browser_worker/owned_worker_exit.hpp"
#include "workers/owned_browser_worker/owned_worker_input.hpp"
#include "workers/owned_browser_worker/owned_worker_output.hpp"

namespace workers {
namespace {

double wallClockMilliseconds() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(sinceEpoch).count();
}

}  // namespace

void runOwnedBrowserWorker(const OwnedBrowserWorkerSetup& setup) {
  program_runtime::closeInheritedDescriptors();
  // A closed output pipe is a failed write (status 74), not the end by signal.
  ::signal(SIGPIPE, SIG_IGN);
  const OwnedWorkerResourceGuard guard(*setup.clock, setup.limits);
  OwnedWorkerOutput output(STDOUT_FILENO);
  const auto session = OwnedWorker::create(*setup.clock, wallClockMilliseconds(), output);
  if (!session) {
    (void)output.writeText(kOwnedWorkerUnavailableReport);
    endOwnedWorkerProcess(kOwnedWorkerStatusSoftwareError);
  }
  OwnedWorkerInputHandOver handOver;
  const OwnedWorkerLineReader reader(STDIN_FILENO, handOver);
  // The session ends the process; every event before its end leaves it ready for the next.
  for (;;) {
    session->handle(handOver.next());
    handOver.finished();
  }
}

}  // namespace workers
