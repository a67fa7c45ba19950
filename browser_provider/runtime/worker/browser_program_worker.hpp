#pragma once
// Worker mode: the provider started by its coordinator to run exactly one browser program. It limits
// its own CPU time, reads the "worker:execute" envelope from standard input, evaluates the program with
// the prelude in a fresh JavaScript context, answers nothing itself (every browser call goes out to the
// coordinator and comes back as an answer), and ends once it has reported the program's end. Program
// entry reports a failure of it as "worker:failed".
#include <cstddef>
#include <expected>
#include <functional>
#include <string_view>

#include "browser_provider/runtime/worker/browser_program_worker_failure.hpp"

namespace browser_provider {

inline constexpr unsigned kWorkerCpuSeconds = 10;
inline constexpr std::size_t kWorkerProgramBytes = 65'536;

struct BrowserProgramWorkerSetup {
  int input = 0;
  int output = 1;
  // Limits the process's CPU time to kWorkerCpuSeconds; the error number when it cannot.
  std::function<std::expected<void, int>()> limitCpuTime;
};

// The setup of the real worker: standard input and output, the kernel's CPU limit.
BrowserProgramWorkerSetup standardBrowserProgramWorkerSetup();

std::expected<void, BrowserProgramWorkerFailure> runBrowserProgramWorker(
    const BrowserProgramWorkerSetup& setup = standardBrowserProgramWorkerSetup());

// Evaluates the program's script in a new context and waits for the program's end.
std::expected<void, BrowserProgramWorkerFailure> evaluateBrowserProgram(std::string_view programSource, int input,
                                                                        int output);

}  // namespace browser_provider
