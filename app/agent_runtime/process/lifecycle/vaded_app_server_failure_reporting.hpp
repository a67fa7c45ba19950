#pragma once
// The app-server failure as error reporting sees it: an owned-browser runtime failure keeps its code,
// from which its telemetry identifier is derived. Header only, so that error reporting does not link
// the agent runtime; whoever holds such a failure links it already.
#include <variant>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"

namespace wayfern {

inline ReportableError reportableError(const VadedAppServerFailure& failure) {
  ReportableError error = reportableErrorFromTextForms(failure.plainText(), failure.qualifiedText(),
                                                       static_cast<std::int64_t>(failure.kind()));
  if (failure.kind() == VadedAppServerFailure::Case::ownedBrowserRuntimeFailed) {
    if (const auto* code = std::get_if<VadedAppServerFailure::FailureCode>(&failure.payload())) {
      error.ownedBrowserRuntimeFailureCode = code->code;
    }
  }
  return error;
}

}  // namespace wayfern
