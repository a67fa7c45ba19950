#pragma once
// An upload failure found before any file input was touched: the authorization and the selected files.
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

inline BrowserProgramFailure uploadFailure(BrowserFileUploadFailureKind kind, std::string evidence) {
  return BrowserProgramFailure::browserFileUploadFailed(kind, std::move(evidence), BrowserProgramJSONValue(nullptr),
                                                        false);
}

}  // namespace browser_provider
