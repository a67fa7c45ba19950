// corvane-talvo-computer-program-worker: runs the model's desktop programs in a JavaScript session of its
// own, relaying every desktop operation to the application as a frame. See computer_program_worker.hpp.
#include "foundation/concurrency/system_clock.hpp"
#include "libs/program_runtime/worker/worker_process_limits.hpp"
#include "workers/computer_program_worker/computer_kernel_text.hpp"
#include "workers/computer_program_worker/computer_program_worker.hpp"

int main() {
  program_runtime::prepareWorkerProcess();
  const foundation::SystemClock clock;
  workers::ComputerProgramWorkerSetup setup;
  setup.clock = &clock;
  setup.kernelText = workers::computerKernelText();
  setup.installCellLimit = program_runtime::installCellCpuLimit;
  return workers::runComputerProgramWorker(setup);
}
