#include "app/feedback_telemetry/telemetry/non_fatal_exception_model.hpp"

#include <array>
#include <cmath>

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/utc_time_text.hpp"

namespace wayfern {
namespace {

using foundation::Json;

constexpr std::string_view kTruncationMarker = " [truncated]";
constexpr std::size_t kTruncationReserveBytes = 30;
constexpr std::size_t kAssociationValueBytes = 160;
constexpr std::size_t kAssociationBytes = 900;

constexpr std::array<std::string_view, 14> kAssociationKeys{
    "captured_at",        "context_occurredAt",      "context_threadId",
    "context_turnId",     "context_activeTurnId",    "failure_code",
    "error_category",     "context_requestId",       "context_upstreamRequestId",
    "context_responseId", "context_clientRequestId", "context_model_service",
    "context_model_id",   "context_reasoning_effort"};

std::string secretsMasked(std::string_view text) { return redactSensitiveText(text, true); }

// Writing a JSON string cannot fail.
std::string jsonString(std::string_view text) { return *foundation::writeJson(Json(text)); }

std::string compactJson(const CrashReportContext& entries) {
  foundation::JsonObject object;
  for (const auto& [key, value] : entries) object.emplace(key, value);
  return *foundation::writeJson(Json(std::move(object)));
}

// Sorted keys, two spaces of indent, " : " between key and value.
std::string prettyJson(const CrashReportContext& entries) {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : entries) {
    text += first ? "\n  " : ",\n  ";
    first = false;
    text += jsonString(key) + " : " + jsonString(value);
  }
  return text + "\n}";
}

// The attributes through their JSON text, secrets masked; nothing when masking broke the text.
CrashReportContext maskedAttributes(const std::map<std::string, std::string>& attributes) {
  auto masked = foundation::readJson(secretsMasked(compactJson(attributes)));
  CrashReportContext result;
  if (!masked || masked->ifObject() == nullptr) return result;
  for (const auto& [key, value] : *masked->ifObject()) {
    if (value.ifString() == nullptr) return {};
    result.emplace(key, *value.ifString());
  }
  return result;
}

// The operation name's ASCII letters, digits and underscores, at most 80 of them.
std::string nameOfOperation(std::string_view operationName) {
  std::string name;
  for (const char character : operationName) {
    if (name.size() == kReportNameOperationCharacters) break;
    const bool kept = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                      (character >= '0' && character <= '9') || character == '_';
    if (kept) name += character;
  }
  return name;
}

struct LogParts {
  std::vector<std::string> encodedChunks;
  bool truncated = false;
};

LogParts logParts(std::string_view text) {
  LogParts parts;
  std::size_t spent = 0;
  while (!text.empty()) {
    const std::string_view chunk = foundation::text::prefixOfScalarsWithinUTF8Bytes(text, kReportLogChunkBytes);
    std::string encoded = jsonString(chunk);
    if (spent + encoded.size() + kReportLogBytesCountedPerChunk > kReportLogBudgetBytes) break;
    spent += encoded.size() + kReportLogBytesCountedPerChunk;
    parts.encodedChunks.push_back(std::move(encoded));
    text.remove_prefix(chunk.size());
  }
  parts.truncated = !text.empty();
  return parts;
}

}  // namespace

std::string truncateReportText(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  const std::size_t room = limit > kTruncationReserveBytes ? limit - kTruncationReserveBytes : 0;
  return std::string(foundation::text::prefixOfGraphemesWithinUTF8Bytes(text, room)) + std::string(kTruncationMarker);
}

std::string nonFatalAssociationSummary(const CrashReportContext& context) {
  CrashReportContext summary{{"association_truncated", "false"}};
  for (const std::string_view key : kAssociationKeys) {
    const auto found = context.find(std::string(key));
    if (found == context.end() || found->second.empty()) continue;
    CrashReportContext candidate = summary;
    std::string value = truncateReportText(found->second, kAssociationValueBytes);
    if (value != found->second) candidate["association_truncated"] = "true";
    candidate.emplace(key, std::move(value));
    if (compactJson(candidate).size() <= kAssociationBytes) {
      summary = std::move(candidate);
    } else {
      summary["association_truncated"] = "true";
    }
  }
  return compactJson(summary);
}

NonFatalExceptionRecord nonFatalExceptionRecord(const NonFatalExceptionInput& input, const CrashReportContext& base) {
  const std::string frameCount = std::to_string(input.returnAddresses.size());
  CrashReportContext context = base;
  context["stack_origin"] = "reporting_boundary";
  context["stack_frame_count"] = frameCount;
  context["failure_category"] =
      std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(input.categoryText)));
  context["failure_code"] =
      truncateReportText(secretsMasked(input.identifier.value_or(input.categoryText)), kReportContextValueBytes);
  context["error_category"] = truncateReportText(secretsMasked(input.operationName), kReportContextValueBytes);
  context["error_number"] = std::to_string(input.errorCode);
  context["captured_at"] =
      platform::utcTimeText(input.capturedAt, "%Y-%m-%dT%H:%M:%S", platform::UtcTimePrecision::seconds);
  context["uptime_seconds"] = std::to_string(static_cast<std::int64_t>(std::trunc(input.uptimeSeconds)));

  std::size_t attributeCount = 0;
  for (const auto& [key, value] : maskedAttributes(input.attributes)) {
    if (attributeCount++ == kReportAttributeCount) break;
    context["context_" + std::string(foundation::text::prefixOfGraphemes(key, kReportAttributeKeyCharacters))] =
        truncateReportText(value, kReportContextValueBytes);
  }

  const std::string detail = input.detailText.empty() ? redactSensitiveText(input.categoryText, false)
                                                      : redactSensitiveText(input.detailText, false);
  context["error_detail_bytes"] = std::to_string(detail.size());
  const std::string contextJson = prettyJson(context);

  NonFatalExceptionRecord record;
  std::string reason = detail + "\n\nDiagnostic context:\n" + contextJson;
  if (reason.size() > kReportReasonBytes) {
    const std::string diagnosticID = foundation::Uuid::random().text();
    const LogParts parts = logParts("Diagnostic context:\n" + contextJson + "\n\nDetailed error:\n" + detail);
    const std::string count = std::to_string(parts.encodedChunks.size());
    for (std::size_t index = 0; index < parts.encodedChunks.size(); ++index) {
      record.logLines.push_back("diagnostic_id=" + diagnosticID + " part=" + std::to_string(index + 1) + "/" + count +
                                " payload=" + parts.encodedChunks[index]);
    }
    reason = truncateReportText(detail, kReportShortDetailBytes) +
             "\nDiagnostic association: " + nonFatalAssociationSummary(context) +
             "\nDetailed diagnostic in Logs: diagnostic_id=" + diagnosticID + "\nlog_parts=" + count +
             "; original_detail_bytes=" + std::to_string(detail.size()) +
             "; log_truncated=" + (parts.truncated ? "true" : "false") +
             "\nstack_origin=reporting_boundary; stack_frame_count=" + frameCount;
  }
  record.model = {"ai.corvane.talvo." + nameOfOperation(input.operationName) + "." + std::to_string(input.errorCode),
                  std::move(reason), input.returnAddresses};
  return record;
}

void recordNonFatalExceptionModel(RedactedCrashReporter& reporter, const NonFatalExceptionInput& input) {
  NonFatalExceptionRecord record = nonFatalExceptionRecord(input, crashReportContext());
  for (const auto& line : record.logLines) reporter.appendLog(line);
  reporter.recordNonFatal(std::move(record.model));
}

}  // namespace wayfern
