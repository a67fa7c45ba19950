#pragma once
// The entry point through which any code records a failure it survives. On the caller's thread it
// only filters and captures (call stack, date, uptime); building the report's texts, redacting them
// and recording them run on the error-reporting queue, one report at a time.
#include <map>
#include <string>
#include <string_view>

#include "app/feedback_telemetry/telemetry/non_fatal_error_report.hpp"
#include "app/feedback_telemetry/telemetry/redacted_crash_reporter.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"

namespace wayfern {

// Skips an expected outcome (a cancellation, ...); otherwise queues the report, which is dropped when
// eight are outstanding. Any thread; returns at once.
void recordNonFatalError(const ReportableError& error, std::string_view operationName,
                         std::map<std::string, std::string> attributes = {});

// The queue's job for one report: evaluates its producers (a detail above 1 MiB is replaced by a note
// of its size) and records the exception model.
void recordNonFatalReport(RedactedCrashReporter& reporter, const NonFatalErrorReport& report);

// The debug description, then the error's domain, code, localized description and user info, one
// labelled line each.
std::string nonFatalErrorDetail(const ReportableError& error);

}  // namespace wayfern
