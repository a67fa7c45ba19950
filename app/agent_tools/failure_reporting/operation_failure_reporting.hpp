#pragma once
// Reports a failed operation that a user started (refreshing extension settings, installing a plugin,
// registering the browser extension, delivering a conversation page command...) to error telemetry as a
// non-fatal error under the caller's feature, with the attribute "operation". Expected outcomes
// (cancellations, time-outs, failures another component reports itself) are left out, and a failure that
// merely wraps a runtime bus failure is reported as that bus failure, under the bus failure's own rules,
// so one bus problem is reported alike whichever feature met it.
//
// A failure type takes part through three functions found beside it by argument-dependent lookup:
//   std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const F&)  // reported in its place
//   bool isExpectedOperationOutcome(const F&)                                  // not reported
//   ReportableError reportableError(const F&)                                  // what is recorded
// so this layer depends on no feature whose failures it reports. Stateless; any thread.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"

namespace wayfern {

using OperationFailureRecorder =
    std::function<void(const ReportableError& error, std::string_view feature, std::map<std::string, std::string>)>;

// recordNonFatalError of error telemetry.
const OperationFailureRecorder& nonFatalErrorRecorder();

// The bus failure's own rules: commandQueueFull, deadlineExceeded, localWaitCancelled, transport, serverError
// and serverRequestReplyCancelled are expected (the bus reports or retries them); every other case is reported.
std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const AgentRuntimeBusFailure& failure);
bool isExpectedOperationOutcome(const AgentRuntimeBusFailure& failure);
ReportableError reportableError(const AgentRuntimeBusFailure& failure);

// `feature` in lower snake case ("browser_integration", "extension_settings"); `operation` the operation's name.
template <class Failure>
void reportOperationFailure(const Failure& error, std::string_view feature, std::string_view operation,
                            const OperationFailureRecorder& record = nonFatalErrorRecorder()) {
  if (const auto bus = wrappedRuntimeBusFailure(error)) {
    reportOperationFailure(*bus, feature, operation, record);
    return;
  }
  if (isExpectedOperationOutcome(error)) return;
  record(reportableError(error), feature, {{"operation", std::string(operation)}});
}

}  // namespace wayfern
