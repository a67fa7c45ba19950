#pragma once
// What a failure answer says of the worker's end, in members of its failure object: the limit that
// ended the worker ("limit": "cpuTime" or "residentMemory") with what to do about it ("detail"), and how
// the process ended ("workerExit"). The failure's code itself stays as it was: callers key on it.
#include <cstdint>
#include <optional>

#include "app/computer_use/program_host/macos_computer_program_process_failure.hpp"
#include "foundation/json/json.hpp"
#include "platform/child_process.hpp"

namespace wayfern {

// Nothing for a failure in which the worker's end has no part.
foundation::JsonObject computerProgramWorkerEndMembers(MacOSComputerProgramProcessFailure failure,
                                                       const std::optional<platform::ChildTermination>& termination,
                                                       std::uint64_t residentMemoryLimit);

}  // namespace wayfern
