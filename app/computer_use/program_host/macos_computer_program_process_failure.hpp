#pragma once
// Why one execution of a desktop program ended without the worker's completion. The case name is the
// stable code the failure answer carries.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MacOSComputerProgramProcessFailure,
  sessionBusy,                      // another execution of the session runs
  deadlineExceeded,                 // the execution's time-out elapsed
  cancelled,                        // the calling task was cancelled
  transportFailed,                  // launch, pipe or descriptor error; malformed JSON; any other error
  workerExited,                     // end of the worker's output, or its pipes are gone
  workerSignatureInvalid,           // the worker failed the code-identity check before start
  workerProtocolViolation,          // a frame or message that breaks the worker's protocol
  outputLimitExceeded,              // appending output would pass a budget
  operationLimitExceeded,           // a 257th native request in one execution
  nativeResultLimitExceeded,        // a message to the worker would encode to more than 16 MiB
  workerResourceObservationFailed,  // the worker's memory cannot be read while it runs
  workerMemoryLimitExceeded         // the worker's resident memory passed 256 MiB
);

}  // namespace wayfern
