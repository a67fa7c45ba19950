#pragma once
// The bus's reporter in the composed application: each report becomes a non-fatal error report on the
// application's error-reporting queue, with the stack and time taken when the bus makes it and the
// failure code as its category. The queue redacts every text and drops what it cannot take.
#include "app/agent_runtime/bus/agent_runtime_error_report.hpp"

namespace wayfern {

AgentRuntimeErrorReporter agentRuntimeErrorReportingQueueReporter();

}  // namespace wayfern
