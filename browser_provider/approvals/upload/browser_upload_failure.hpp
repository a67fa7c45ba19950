#pragma once
// An upload failure found before any file input was touched: the authorization and the selected files.
#include <expected>
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

inline BrowserProgramFailure uploadFailure(BrowserFileUploadFailureKind kind, std::string evidence) {
  return BrowserProgramFailure::browserFileUploadFailed(kind, std::move(evidence), BrowserProgramJSONValue(nullptr),
                                                        false);
}

inline std::unexpected<BrowserProgramFailure> authorizationInvalid(std::string evidence) {
  return std::unexpected(uploadFailure(BrowserFileUploadFailureKind::fileAuthorizationInvalid, std::move(evidence)));
}

inline std::unexpected<BrowserProgramFailure> selectionInvalid(std::string evidence) {
  return std::unexpected(uploadFailure(BrowserFileUploadFailureKind::fileSelectionInvalid, std::move(evidence)));
}

}  // namespace browser_provider
