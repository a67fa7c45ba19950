#pragma once
// A selection refused before its page function ran: pageSelectFailed with every dispatch flag false.
#include <expected>
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

inline std::unexpected<BrowserProgramFailure> selectRefusal(BrowserPageSelectFailureKind kind, std::string evidence) {
  return std::unexpected(BrowserProgramFailure::pageSelectFailed(kind, std::move(evidence), false, false, false));
}

}  // namespace browser_provider
