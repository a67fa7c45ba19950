#pragma once
// For tests: what an accessibility capture test compares of a failure: "component/evidence" for a refused
// snapshot, the failure's code for anything else.
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider::testing {

inline std::string axFailureEvidence(const BrowserProgramFailure& failure) {
  if (failure.kind() != BrowserProgramFailure::Case::pageSnapshotInvalid) return failure.code();
  const auto& payload = failure.payloadAs<SnapshotInvalidPayload>();
  return payload.component + "/" + payload.evidence;
}

}  // namespace browser_provider::testing
