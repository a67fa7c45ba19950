// browser-program-worker-under-test: worker mode alone, reported as program entry reports it, for the
// worker's tests to run as a real process over real pipes.
#include <unistd.h>

#include <variant>

#include "browser_provider/entry/provider_failure_report.hpp"
#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/runtime/worker/browser_program_worker.hpp"

int main() {
  using namespace browser_provider;
  auto ran = runBrowserProgramWorker(standardBrowserProgramWorkerSetup());
  if (ran) return 0;
  if (const auto* failure = std::get_if<BrowserProgramFailure>(&ran.error())) {
    if (writeFrame(workerFailedFrame(*failure), STDOUT_FILENO, kWorkerFrameBytes, BrowserProgramResource::workerFrameBytes)) {
      return 0;
    }
  }
  (void)!::write(STDERR_FILENO, kUnknownFailureLine.data(), kUnknownFailureLine.size());
  return 1;
}
