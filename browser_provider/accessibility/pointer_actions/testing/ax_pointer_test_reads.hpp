#pragma once
// For tests: what an accessibility action's failure says, read from its innermost failure: the reason of a
// stale reference, an unknown outcome or a stale approval, the message of a protocol violation, else the code;
// and a scroll offset read once the wheel's scroll has run its course (the compositor runs it a little later).
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/testing/eventually.hpp"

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

// `read` again every 50 ms until two readings agree on a value above 0 (the last reading if they never do).
inline double settledOffset(const std::function<double()>& read) {
  double last = read();
  for (const auto giveUp = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
       std::chrono::steady_clock::now() < giveUp;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double now = read();
    if (now == last && now > 0) break;
    last = now;
  }
  return last;
}

}  // namespace browser_provider::testing
