#pragma once
// The sixteen failure categories of analytics events (`failure_category`), and the classifier that
// finds the category of any failure text by keyword. Pure; callable from any thread.
#include <optional>
#include <string_view>

namespace wayfern {

enum class CorvaneTalvoTelemetryFailureCategory {
  authentication,
  browserConnection,
  cancelled,
  network,
  permission,
  protocol,
  provider,
  quota,
  relay,
  resultUnknown,
  runtime,
  settings,
  targetChanged,
  timeout,
  unavailable,
  unknown,
};

// "authentication", "browser_connection", ..., "unknown".
std::string_view telemetryFailureCategoryValue(CorvaneTalvoTelemetryFailureCategory category);
// Exact, case-sensitive comparison with the sixteen raw values.
std::optional<CorvaneTalvoTelemetryFailureCategory> telemetryFailureCategoryFromRawValue(std::string_view rawValue);

// Lower-cases the text; a text that then equals a raw value is that category; otherwise the first
// keyword found, in the order of the keyword table, decides; "unknown" when none is found.
CorvaneTalvoTelemetryFailureCategory classifyTelemetryFailure(std::string_view failureText);

}  // namespace wayfern
