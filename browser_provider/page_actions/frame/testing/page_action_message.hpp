#pragma once
// For tests: the text a page call's refusal carries, the message of a workerProtocolViolation and the
// code of any other failure.
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider::testing {

inline std::string pageActionMessage(const BrowserProgramFailure& failure) {
  return failure.kind() == BrowserProgramFailure::Case::workerProtocolViolation ? failure.payloadAs<std::string>()
                                                                                : failure.code();
}

}  // namespace browser_provider::testing
