#pragma once
// The text a failure is reported as inside another failure's reason: its case name, then its details as
// label: value pairs in parentheses ("pageSnapshotInvalid(component: \"select\", evidence: \"...\")"),
// strings quoted, nested objects the same way, arrays in brackets; a case without details is its name.
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

std::string describeFailure(const BrowserProgramFailure& failure);

}  // namespace browser_provider
