#pragma once
// Update failures as error reporting sees them.
#include <string_view>

#include "app/feedback_telemetry/telemetry/reportable_error.hpp"
#include "app/shared_values/wayfern_update_values.hpp"

namespace wayfern {

inline constexpr std::string_view kUpdateEventOperation = "update";
inline constexpr std::string_view kUpdateInstallOperation = "update_install";

// Described by the case name with its payload: checkFailed(code: -1009, message: "offline").
ReportableError reportableError(const WayfernUpdateFailure& failure);

// A non-fatal report of the failure under the operation name, without attributes.
void reportUpdateFailure(const WayfernUpdateFailure& failure, std::string_view operation);

}  // namespace wayfern
