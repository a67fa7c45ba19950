#pragma once
// The arguments of the file chooser calls, decoded exactly before anything else is looked at.
#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserFileChooserSetFilesRequest {
  BrowserPageTarget target;
  std::string fileChooserID;  // a lowercase UUID text
};

// {"target", "fileChooserId"} exactly, the id a lowercase UUID; else "fileChooser.setFiles arguments invalid".
std::expected<BrowserFileChooserSetFilesRequest, BrowserProgramFailure> decodeSetFilesArguments(
    const BrowserProgramJSONValue& arguments);

struct BrowserDevelopmentFilesRequest {
  BrowserPageTarget target;
  std::string token;
  std::vector<std::string> files;  // 1 to 32 paths, never logged
  std::chrono::milliseconds timeout{10'000};
};

// "target", "token", "files" and an optional "timeoutMs", nothing else: the arguments are checked first
// ("development-file-upload-arguments-invalid"), then the target; the time-out is read by
// `decodeDevelopmentUploadTimeout`, after the token's scope.
std::expected<BrowserDevelopmentFilesRequest, BrowserProgramFailure> decodeDevelopmentFilesArguments(
    const BrowserProgramJSONValue& arguments);
// Absent: 10 seconds; else an integer from 1 to 2147483647 milliseconds ("development-file-upload-timeout-invalid").
std::expected<std::chrono::milliseconds, BrowserProgramFailure> decodeDevelopmentUploadTimeout(
    const BrowserProgramJSONValue& arguments);

}  // namespace browser_provider
