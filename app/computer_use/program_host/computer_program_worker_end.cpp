#include "app/computer_use/program_host/computer_program_worker_end.hpp"

#include <signal.h>
#include <string.h>

#include <string>

#include "libs/program_runtime/wire/computer_program_wire.hpp"

namespace wayfern {
namespace {

using Failure = MacOSComputerProgramProcessFailure;

std::string exitText(const platform::ChildTermination& termination) {
  if (termination.kind == platform::ChildTermination::Kind::exited) return "exit status " + std::to_string(termination.status);
  const char* name = ::sigabbrev_np(termination.status);
  return name != nullptr ? "signal SIG" + std::string(name) : "signal " + std::to_string(termination.status);
}

std::string cpuLimitDetail() {
  return "The program used up the CPU time one program may use (" +
         std::to_string(program_runtime::ComputerProgramWire::kCellCpuSeconds) +
         " s), and the system ended the worker (SIGXCPU). Split the work into shorter programs, and wait with "
         "timers or waitFor rather than loops that spin.";
}

std::string memoryLimitDetail(std::uint64_t limit) {
  return "The worker's resident memory passed its limit (" + std::to_string(limit / (1024 * 1024)) +
         " MiB), and the worker was ended. Keep less in the program's variables, or split the work into smaller "
         "programs.";
}

}  // namespace

foundation::JsonObject computerProgramWorkerEndMembers(Failure failure,
                                                       const std::optional<platform::ChildTermination>& termination,
                                                       std::uint64_t residentMemoryLimit) {
  foundation::JsonObject members;
  if (failure == Failure::workerMemoryLimitExceeded) {
    members.emplace("limit", "residentMemory");
    members.emplace("detail", memoryLimitDetail(residentMemoryLimit));
  } else if (failure == Failure::workerExited && termination) {
    members.emplace("workerExit", exitText(*termination));
    if (termination->kind == platform::ChildTermination::Kind::signalled && termination->status == SIGXCPU) {
      members.emplace("limit", "cpuTime");
      members.emplace("detail", cpuLimitDetail());
    }
  }
  return members;
}

}  // namespace wayfern
