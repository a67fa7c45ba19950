#pragma once
// ComputerProgramWorker: the computer-program worker's life. It makes one JavaScript context, installs
// the four natives, evaluates the built-in kernel, takes the kernel's two entry points, writes the ready
// frame and then relays frames between its input and the kernel, firing the kernel's timers in between
// and bounding each cell's CPU time.
//
// Exit statuses: 0 when the input ends at a frame boundary; 1 for every `program_runtime::ComputerProgramWire::Failure`,
// a frame body that is not JSON and a ready frame that cannot be written; 2 when the kernel hands over a
// frame that cannot be written (then at once, from inside the native). Nothing is written to standard
// error.
#include <functional>
#include <string_view>

#include "foundation/concurrency/clock.hpp"

namespace workers {

struct ComputerProgramWorkerSetup {
  int input = 0;
  int output = 1;
  const foundation::Clock* clock = nullptr;
  std::string_view kernelText;
  // Installs the CPU allowance of the cell about to start; false when it cannot be installed.
  std::function<bool()> installCellLimit;
};

// Runs until the process must end and gives its exit status. A failed frame write of the kernel ends the
// process from inside.
int runComputerProgramWorker(const ComputerProgramWorkerSetup& setup);

}  // namespace workers
