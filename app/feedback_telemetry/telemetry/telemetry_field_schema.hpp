#pragma once
// The one schema of analytics field names, the same for every event: numeric fields, free-text
// fields and enumerated fields (whose declared values document the vocabulary and are not checked).
// The tables are built once, on first use, and never change.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

using TelemetryFieldNames = std::set<std::string, std::less<>>;

const TelemetryFieldNames& telemetryNumericFields();
const TelemetryFieldNames& telemetryFreeTextFields();
const std::map<std::string, std::vector<std::string>, std::less<>>& telemetryEnumeratedFields();

// A number as strtod reads it in the POSIX locale (sign, decimal or hexadecimal digits, exponent,
// the words for infinity and not-a-number), with the whole text consumed; an empty text or one that
// starts with white space or NUL is none.
std::optional<double> parseTelemetryNumber(std::string_view text);

// Keeps the declared fields whose values are acceptable: a numeric field needs a finite number, not
// negative except "exit_code"; an empty value is dropped silently. Every other dropped field leaves a
// line in `log`: "Corvane Talvo telemetry: undeclared field <name>" or "... invalid numeric field
// <name>", the name's control characters escaped. Pure apart from the log; any thread.
TelemetryTextParameters validateTelemetryParameters(const TelemetryTextParameters& parameters,
                                                    platform::SystemLog& log = platform::SystemLog::process());

}  // namespace wayfern
