#pragma once
// A failure as one line inside another failure's evidence or reason: its stable code, and what its
// evidence gives as the reason when that says more.
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

std::string clickFailureText(const BrowserProgramFailure& failure);

}  // namespace browser_provider
