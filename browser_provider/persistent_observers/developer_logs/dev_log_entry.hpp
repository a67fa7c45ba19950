#pragma once
// One line of a tab's developer log, made from a DevTools console call or uncaught exception. A page
// decides what it logs, so its texts are cut to fixed limits (marked as cut) rather than refused: a
// page cannot wipe the log it is read through by logging one long line.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

// Written and read as the case names.
FOUNDATION_NAMED_ENUM(BrowserDevLogLevel, debug, info, log, warn, error)

struct BrowserDevLogEntry {
  BrowserDevLogLevel level = BrowserDevLogLevel::log;
  std::string message;             // at most kDevLogMessageMaximumBytes
  std::string timestamp;           // when the provider read the event, "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC
  std::optional<std::string> url;  // never empty, at most kDevLogURLMaximumBytes

  friend bool operator==(const BrowserDevLogEntry&, const BrowserDevLogEntry&) = default;
};

inline constexpr std::size_t kDevLogMessageMaximumBytes = 65'536;
inline constexpr std::size_t kDevLogURLMaximumBytes = 32'768;
// Ends a text cut to its limit; counted within the limit.
inline constexpr std::string_view kDevLogTruncationMarker = "\u2026[truncated]";
// The method every developer-log failure names.
inline constexpr std::string_view kDevLogObservationMethod = "Runtime.consoleAPICalled/exceptionThrown";

// The parameters of "Runtime.consoleAPICalled": the arguments' texts joined by single spaces, the first
// stack frame's URL, the level of the console type.
std::expected<BrowserDevLogEntry, BrowserProgramFailure> consoleEntry(const foundation::JsonObject& parameters,
                                                                      std::string timestamp);
// The parameters of "Runtime.exceptionThrown", at level error.
std::expected<BrowserDevLogEntry, BrowserProgramFailure> exceptionEntry(const foundation::JsonObject& parameters,
                                                                        std::string timestamp);

// The text of one console argument (a DevTools remote object): its primitive value, else its
// description, else "[object]".
std::string consoleArgumentText(const foundation::Json& argument);
// A primitive value's text (integers in digits, doubles in the shortest form that reads back); none for
// an object, an array or nothing.
std::optional<std::string> consoleValueText(const foundation::Json* value);
BrowserDevLogLevel consoleLevel(std::string_view consoleType);

// The text within `maximumBytes`, cut at a character boundary and marked when it was longer.
std::string boundedDevLogText(std::string_view text, std::size_t maximumBytes);

// `time` as the log writes it, to the millisecond, in UTC.
std::string devLogTimestamp(std::chrono::system_clock::time_point time);

}  // namespace browser_provider
