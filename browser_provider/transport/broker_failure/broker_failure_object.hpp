#pragma once
// A provider failure as the broker socket carries it: the code and details of the failure, then either
// its evidence object ("typedEvidence", or "toolEvidence" for a failure forwarded from elsewhere) or,
// for a failure wrapped in a context, the failure object of the wrapped failure ("cause") and the
// context, whose cleanup failure is a failure object too. The broker writes it, the client rebuilds the
// failure from it (broker_failure_decoding.hpp).
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

foundation::JsonObject brokerFailureObject(const BrowserProgramFailure& failure);

// The object of an error that is no provider failure: {"diagnosticCode": "browserProgram.unknownFailure"}.
foundation::JsonObject unknownBrokerFailureObject();

}  // namespace browser_provider
