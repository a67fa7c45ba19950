#pragma once
// How a failure that ends the provider is reported: one line on standard error (a JSON line in broker
// mode, the bare code otherwise), or, for a program worker, one "worker:failed" frame on standard output.
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// The line for a failure that is not a BrowserProgramFailure.
inline constexpr std::string_view kUnknownFailureLine = "browserProgram.unknownFailure\n";

// With its line feed. In broker mode {"code":"browser.startupPreparationFailed","details":…,"reason":<code>},
// or the bare code when that object has no JSON text.
std::string providerFailureLine(const BrowserProgramFailure& failure, bool brokerMode);

// {"detail"?, "failure": <code>, "kind": "worker:failed"}; "detail", the first 2,048 characters of the
// message, only for workerEvaluationFailed.
BrowserProgramJSONValue workerFailedFrame(const BrowserProgramFailure& failure);

}  // namespace browser_provider
