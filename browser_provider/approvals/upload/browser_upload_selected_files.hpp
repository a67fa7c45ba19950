#pragma once
// The checks every local file passes before it is set on a page's file input: an absolute path whose
// last component is no symbolic link, naming a readable regular file, listed once.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/approvals/upload/browser_program_resolved_upload_file.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// Every failure is browserFileUploadFailed of kind fileSelectionInvalid.
std::expected<BrowserProgramResolvedUploadFile, BrowserProgramFailure> validateSelectedFile(std::string_view path);
// In the given order, stopping at the first failure; a file reached twice fails "duplicate-selected-file".
std::expected<std::vector<BrowserProgramResolvedUploadFile>, BrowserProgramFailure> resolveSelectedFiles(
    const std::vector<std::string>& paths);

}  // namespace browser_provider
