#pragma once
// Preparation of an event's parameters for the analytics client: numeric fields become numbers,
// string values longer than 100 UTF-16 code units are shortened (their full text goes to the crash
// log under the event's diagnostic identifier), and an event with more than 25 parameters is split
// into a head event and "telemetry_attributes" detail events that share its event identifier.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/feedback_telemetry/telemetry/redacted_crash_reporter.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"

namespace wayfern {

inline constexpr std::size_t kMaximumTelemetryEventParameters = 25;
inline constexpr std::size_t kMaximumTelemetryValueUTF16Units = 100;
inline constexpr std::size_t kShortenedTelemetryValueUTF16Units = 88;
inline constexpr std::string_view kTelemetryTruncationMarker = " [truncated]";
inline constexpr std::string_view kTelemetryDetailEventName = "telemetry_attributes";
inline constexpr std::size_t kTruncatedTelemetryLogBudgetBytes = 8192;

using TelemetryFullValues = std::map<std::string, std::string>;
// Called with the diagnostic identifier and the full values of the shortened fields (and the
// event's thread, turn and item identifiers).
using TelemetryTruncationCallback =
    std::function<void(const std::string& diagnosticID, const TelemetryFullValues& fullValues)>;

// The parts to send, the event's own first. The callback runs at most once, before the function
// returns, and only when a value was shortened. Pure apart from the callback; any thread.
std::vector<TelemetryEventPart> prepareTelemetryEventParts(std::string_view eventName, TelemetryParameters parameters,
                                                           const TelemetryTruncationCallback& onTruncation);

// The crash-log line with the full values, at most 8,192 bytes of them:
// "diagnostic_id=<id> event=<name> log_truncated=<true|false> payload=<JSON, keys sorted>".
// Nothing when the values cannot be written as JSON.
std::optional<std::string> truncatedTelemetryFieldsLine(const TelemetryFullValues& fullValues,
                                                        std::string_view diagnosticID, std::string_view eventName);

// Appends that line to the crash log. Runs on the error-reporting queue, with its reporter.
void logTruncatedTelemetryFields(RedactedCrashReporter& reporter, const TelemetryFullValues& fullValues,
                                 std::string_view diagnosticID, std::string_view eventName);

}  // namespace wayfern
