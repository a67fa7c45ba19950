#pragma once
// The companion preflight's input and output. The input is one line of at most 16 KiB; the report is one
// JSON object below 64 KiB: a larger one is shrunk level by level (the bulky inspection lists first, long
// texts and paths last) with markers saying what went, never touching the prepared window or the
// installation evidence the application acts on.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

inline constexpr std::size_t kCompanionPreflightInputLimit = 16'384;
inline constexpr std::size_t kCompanionPreflightResponseBudget = 65'536;
inline constexpr int kCompanionPreflightBudgetLevels = 6;

// Whether `name` is omitted at budget level `level` (0 to 5).
bool isOmittedAtBudgetLevel(std::string_view name, int level);

// One budget pass over a value.
BrowserProgramJSONValue reduceCompanionPreflightValue(const BrowserProgramJSONValue& value, int level);

// An unavailable connection's details without its bulky members.
BrowserProgramJSONValue condenseConnectionDetails(const BrowserProgramJSONValue& value);

// The bytes to print (without the line feed): the report unchanged when it fits, else the first level
// whose result fits, marked with "diagnosticDetailsOmitted", "diagnosticOriginalBytes" and
// "diagnosticOmissionReason". workerProtocolViolation "companion preflight essential evidence exceeds
// response budget" when even level 5 does not fit.
std::expected<std::string, BrowserProgramFailure> encodeCompanionPreflightReport(const BrowserProgramJSONValue& report);

// Why the input line is no value: a BrowserProgramFailure (too long, a read error, an unsupported value)
// or text that is not JSON.
struct CompanionPreflightInputNotJSON {};
using CompanionPreflightInputFailure = std::variant<BrowserProgramFailure, CompanionPreflightInputNotJSON>;

// Reads `descriptor` one byte at a time up to the first line feed (bytes after it stay unread) or the end.
std::expected<BrowserProgramJSONValue, CompanionPreflightInputFailure> readCompanionPreflightInput(int descriptor);

// {"status": "failed", "reason": "browserProgram.companionPreflightInputInvalid", "details": {"stage":
// "companionPreflightInput"}, "decisionRequired": true}.
BrowserProgramJSONValue companionPreflightInputInvalidReport();

}  // namespace browser_provider
