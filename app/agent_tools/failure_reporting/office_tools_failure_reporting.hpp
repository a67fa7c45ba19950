#pragma once
// How an office tools preparation's failure takes part in operation failure reporting: an extensions
// failure of the plugin's registration that carries a runtime bus failure is reported as that bus failure;
// every other failure by its stable code. A cancelled run never gets here: it is no failure.
#include <optional>

#include "app/agent_tools/office_tools/failures/office_tools_installation_failure.hpp"
#include "app/agent_tools/failure_reporting/operation_failure_reporting.hpp"

namespace wayfern {

std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const OfficeToolsInstallationFailure& failure);
bool isExpectedOperationOutcome(const OfficeToolsInstallationFailure& failure);
ReportableError reportableError(const OfficeToolsInstallationFailure& failure);

// The failure of a preparation run, under "office_tools_install" with the operation of the run's start.
void reportOfficeToolsInstallationFailure(const OfficeToolsInstallationFailure& failure,
                                          const OperationFailureRecorder& record = nonFatalErrorRecorder());

}  // namespace wayfern
