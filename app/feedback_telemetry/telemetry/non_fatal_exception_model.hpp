#pragma once
// How a non-fatal report becomes the exception model the crash reporter records: its name, its
// reason (the redacted detail with a JSON context of the application, the system and the report's
// attributes), and, when the reason would be long, the whole text in numbered crash-log lines under
// one diagnostic identifier, with a short reason that points to them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/feedback_telemetry/telemetry/crash_report_context.hpp"
#include "app/feedback_telemetry/telemetry/redacted_crash_reporter.hpp"
#include "platform/analytics/analytics_crash_client.hpp"

namespace wayfern {

inline constexpr std::size_t kMaximumReportReturnAddresses = 40;
inline constexpr std::size_t kMaximumReportDetailBytes = 1'048'576;
inline constexpr std::size_t kReportContextValueBytes = 900;
inline constexpr std::size_t kReportShortDetailBytes = 512;
inline constexpr std::size_t kReportAttributeCount = 12;
inline constexpr std::size_t kReportAttributeKeyCharacters = 64;
inline constexpr std::size_t kReportReasonBytes = 2048;
inline constexpr std::size_t kReportLogChunkBytes = 900;
inline constexpr std::size_t kReportLogBudgetBytes = 49'152;
inline constexpr std::size_t kReportLogBytesCountedPerChunk = 100;
inline constexpr std::size_t kReportNameOperationCharacters = 80;

struct NonFatalExceptionInput {
  std::string operationName;
  std::string categoryText;
  std::optional<std::string> identifier;
  std::int64_t errorCode = 0;
  std::string detailText;
  double uptimeSeconds = 0;
  std::map<std::string, std::string> attributes;
  std::vector<std::uintptr_t> returnAddresses;
  std::chrono::system_clock::time_point capturedAt;
};

// What goes to the crash reporter, in order: the crash-log lines, then the model.
struct NonFatalExceptionRecord {
  std::vector<std::string> logLines;
  platform::NonFatalExceptionModel model;
};

// Redacts as it builds: the detail in full mode, the identifier, category, operation and attributes
// in secrets-only mode. `context` is the crash-report context of this system.
NonFatalExceptionRecord nonFatalExceptionRecord(const NonFatalExceptionInput& input, const CrashReportContext& context);

// Builds the record with the current crash-report context and hands it to the reporter.
void recordNonFatalExceptionModel(RedactedCrashReporter& reporter, const NonFatalExceptionInput& input);

// The text when its UTF-8 form fits `limit` bytes; otherwise its longest prefix of whole characters
// within `limit` - 30 bytes, followed by " [truncated]".
std::string truncateReportText(std::string_view text, std::size_t limit);

// A compact JSON object of the context's correlation entries (capture time, thread, turn, request and
// response identifiers, model), each cut to 160 bytes, within 900 bytes in all, with
// "association_truncated" telling whether anything was cut or left out.
std::string nonFatalAssociationSummary(const CrashReportContext& context);

}  // namespace wayfern
