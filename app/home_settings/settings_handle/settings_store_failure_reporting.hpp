#pragma once
// Settings store failures as error reporting sees them, and the report the settings handle makes of
// every transition into `failed`.
#include <string_view>

#include "app/shared_values/settings_store_failure.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"

namespace wayfern {

inline constexpr std::string_view kSettingsPersistenceReportSource = "settings_persistence";
inline constexpr std::string_view kSettingsTransitionOperationName = "transition(to:)";

// Described by the failure's stable code with its payload: settingsFileTooLarge(path: "...", byteCount: 2).
ReportableError reportableError(const SettingsStoreFailure& failure);

// A non-fatal report under "settings_persistence" with the attribute "operation" = "transition(to:)".
void reportSettingsPersistenceFailure(const SettingsStoreFailure& failure);

}  // namespace wayfern
