#pragma once
// For tests: what an accessibility action's failure says, read from its innermost failure: the reason of a
// stale reference, an unknown outcome or a stale approval, the message of a protocol violation, else the code.
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider::testing {

inline std::string axPointerFailureReason(const BrowserProgramFailure& failure) {
  const BrowserProgramFailure& innermost = failure.innermostFailure();
  switch (innermost.kind()) {
    case BrowserProgramFailure::Case::stalePageReference:
    case BrowserProgramFailure::Case::workerProtocolViolation:
      return innermost.payloadAs<std::string>();
    case BrowserProgramFailure::Case::actionApprovalStale:
    case BrowserProgramFailure::Case::outcomeUnknownAfterDispatch:
      return innermost.code() + ": " + innermost.payloadAs<OperationReasonPayload>().reason;
    default:
      return innermost.code();
  }
}

}  // namespace browser_provider::testing
