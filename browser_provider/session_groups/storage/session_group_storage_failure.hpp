#pragma once
// Why a session-group load or save failed: the step ("stage") and a code naming the system error or
// the check that refused, with the cleanup steps that failed after it. Programs receive it as evidence.
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserSessionGroupStorageFailure {
  std::string stage;
  // An errno name, or "NOT_CONFIGURED", "IDENTITY_INVALID", "TOO_LARGE", "CONFLICT", "RECORD_INVALID",
  // "INVALID_JSON", "UNKNOWN".
  std::string code;
  // Evidence objects of the cleanup steps that failed after this failure.
  std::vector<BrowserProgramJSONValue> cleanup;

  // `stage` with the name of `errorNumber`.
  static BrowserSessionGroupStorageFailure fromErrno(std::string stage, int errorNumber);

  // {"reason": "session-group-storage-failed", "stage", "errorCode"} and "cleanupFailures" when the
  // cleanup list is not empty.
  BrowserProgramJSONValue evidenceJSON() const;

  friend bool operator==(const BrowserSessionGroupStorageFailure&, const BrowserSessionGroupStorageFailure&) = default;
};

// The name a failure reports for a system error number: twelve names, "UNKNOWN" for every other.
std::string_view sessionGroupErrnoName(int errorNumber);

}  // namespace browser_provider
