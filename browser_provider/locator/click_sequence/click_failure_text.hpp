#pragma once
// A failure as one line inside another failure's evidence or reason: its stable code and its details, so
// the program sees which step failed and why.
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

std::string clickFailureText(const BrowserProgramFailure& failure);

}  // namespace browser_provider
