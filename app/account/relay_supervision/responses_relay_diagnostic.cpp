#include "app/account/relay_supervision/responses_relay_diagnostic.hpp"

#include <array>
#include <cctype>
#include <initializer_list>

#include "foundation/json/json_coding.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kDiagnosticDepthLimit = 16;
constexpr std::size_t kShortTextLimit = 256;
constexpr std::size_t kErrorTextLimit = 1'024;
constexpr std::size_t kMessageTextLimit = 2'048;
constexpr std::size_t kOccurredAtLimit = 64;

bool within(const std::optional<std::string>& text, std::size_t limit) { return !text || text->size() <= limit; }
bool notNegative(const std::optional<std::int64_t>& number) { return !number || *number >= 0; }

bool isOneOf(const std::string& text, std::initializer_list<std::string_view> allowed) {
  for (const std::string_view candidate : allowed) {
    if (text == candidate) return true;
  }
  return false;
}

// Digits at [start, start + count) of `text`, as a number.
std::optional<int> digitsAt(std::string_view text, std::size_t start, std::size_t count) {
  if (start + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t index = start; index < start + count; ++index) {
    if (std::isdigit(static_cast<unsigned char>(text[index])) == 0) return std::nullopt;
    value = value * 10 + (text[index] - '0');
  }
  return value;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

bool isInternetDateTimeInUTC(std::string_view text) {
  if (text.size() < 20 || text.back() != 'Z') return false;
  const auto year = digitsAt(text, 0, 4);
  const auto month = digitsAt(text, 5, 2);
  const auto day = digitsAt(text, 8, 2);
  const auto hour = digitsAt(text, 11, 2);
  const auto minute = digitsAt(text, 14, 2);
  const auto second = digitsAt(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
      text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return false;
  }
  constexpr std::array<int, 12> kDaysInMonth{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (*month < 1 || *month > 12) return false;
  const int daysInMonth = kDaysInMonth[static_cast<std::size_t>(*month - 1)] + (*month == 2 && isLeapYear(*year) ? 1 : 0);
  if (*day < 1 || *day > daysInMonth || *hour > 23 || *minute > 59 || *second > 60) return false;
  const std::string_view rest = text.substr(19, text.size() - 20);
  if (rest.empty()) return true;
  if (rest.front() != '.' || rest.size() < 2 || rest.size() > 10) return false;
  return digitsAt(rest, 1, rest.size() - 1).has_value();
}

bool isValid(const ResponsesRelayDiagnostic& record) {
  if (record.occurredAt.size() > kOccurredAtLimit || !isInternetDateTimeInUTC(record.occurredAt)) return false;
  const std::array<const std::optional<std::string>*, 13> shortTexts{
      &record.upstream,      &record.threadId,          &record.turnId,          &record.requestKind,
      &record.clientRequestId, &record.upstreamRequestId, &record.cfRay,          &record.responseId,
      &record.model,         &record.reasoningEffort,   &record.lastEventType,   &record.terminalEventType,
      &record.upstreamErrorCode};
  for (const auto* text : shortTexts) {
    if (!within(*text, kShortTextLimit)) return false;
  }
  if (!within(record.readError, kErrorTextLimit) || !within(record.writeError, kErrorTextLimit) ||
      !within(record.upstreamErrorMessage, kMessageTextLimit)) {
    return false;
  }
  if (record.httpStatus && (*record.httpStatus < 100 || *record.httpStatus > 999)) return false;
  if (!notNegative(record.elapsedMs) || !notNegative(record.upstreamBytes) || !notNegative(record.downstreamBytes)) {
    return false;
  }
  if (record.kind == "overflow") {
    if (!record.droppedRecords || *record.droppedRecords == 0 || record.service || record.phase || record.outcome ||
        record.readError || record.writeError || record.upstreamErrorMessage) {
      return false;
    }
    for (const auto* text : shortTexts) {
      if (text->has_value()) return false;
    }
    return true;
  }
  if (record.kind == "request") {
    return record.phase && record.outcome &&
           isOneOf(*record.phase, {"request", "response_headers", "response_stream"}) &&
           isOneOf(*record.outcome, {"upstream_transport_error", "upstream_read_error", "downstream_write_error",
                                     "cancelled", "terminal_not_observed", "upstream_error_event",
                                     "upstream_incomplete", "response_not_consumed", "http_error",
                                     "stream_inspection_failed"}) &&
           (!record.service || isOneOf(*record.service, {"corvane", "vodidud"})) && record.terminalObserved &&
           record.inspectionIncomplete && record.upstreamEOF && record.requestCancelled && record.causeTruncated;
  }
  return false;
}

std::string jsonText(const ResponsesRelayDiagnostic& record) {
  foundation::JsonObjectWriter writer;
  writer.set("schemaVersion", record.schemaVersion).set("kind", record.kind).set("occurredAt", record.occurredAt);
  writer.setIfPresent("service", record.service)
      .setIfPresent("upstream", record.upstream)
      .setIfPresent("threadId", record.threadId)
      .setIfPresent("turnId", record.turnId)
      .setIfPresent("requestKind", record.requestKind)
      .setIfPresent("clientRequestId", record.clientRequestId)
      .setIfPresent("upstreamRequestId", record.upstreamRequestId)
      .setIfPresent("cfRay", record.cfRay)
      .setIfPresent("responseId", record.responseId)
      .setIfPresent("model", record.model)
      .setIfPresent("reasoningEffort", record.reasoningEffort)
      .setIfPresent("phase", record.phase)
      .setIfPresent("outcome", record.outcome)
      .setIfPresent("httpStatus", record.httpStatus)
      .setIfPresent("elapsedMs", record.elapsedMs)
      .setIfPresent("upstreamBytes", record.upstreamBytes)
      .setIfPresent("downstreamBytes", record.downstreamBytes)
      .setIfPresent("lastEventType", record.lastEventType)
      .setIfPresent("terminalEventType", record.terminalEventType)
      .setIfPresent("terminalObserved", record.terminalObserved)
      .setIfPresent("terminalBytesWritten", record.terminalBytesWritten)
      .setIfPresent("inspectionIncomplete", record.inspectionIncomplete)
      .setIfPresent("upstreamEOF", record.upstreamEOF)
      .setIfPresent("requestCancelled", record.requestCancelled)
      .setIfPresent("readError", record.readError)
      .setIfPresent("writeError", record.writeError)
      .setIfPresent("upstreamErrorCode", record.upstreamErrorCode)
      .setIfPresent("upstreamErrorMessage", record.upstreamErrorMessage)
      .setIfPresent("causeTruncated", record.causeTruncated)
      .setIfPresent("droppedRecords", record.droppedRecords);
  return foundation::writeJson(writer.done()).value_or(R"({"diagnosticSerializationFailed":true})");
}

std::optional<ResponsesRelayDiagnostic> decodeResponsesRelayDiagnostic(std::string_view json) {
  const auto document = foundation::readJson(json, {.maximumDepth = kDiagnosticDepthLimit,
                                                    .duplicateMembers = foundation::DuplicateMemberPolicy::keepLast,
                                                    .allowScalarTopLevel = false});
  if (!document) return std::nullopt;
  const auto reader = foundation::JsonObjectReader::of(*document);
  if (!reader) return std::nullopt;
  ResponsesRelayDiagnostic record;
  bool decoded = true;
  const auto required = [&](std::string_view key, auto& field) {
    auto value = reader->required<std::remove_reference_t<decltype(field)>>(key);
    if (value) field = std::move(*value);
    decoded = decoded && value.has_value();
  };
  const auto optional = [&](std::string_view key, auto& field) {
    auto value = reader->optional<typename std::remove_reference_t<decltype(field)>::value_type>(key);
    if (value) field = std::move(*value);
    decoded = decoded && value.has_value();
  };
  required("schemaVersion", record.schemaVersion);
  required("kind", record.kind);
  required("occurredAt", record.occurredAt);
  optional("service", record.service);
  optional("upstream", record.upstream);
  optional("threadId", record.threadId);
  optional("turnId", record.turnId);
  optional("requestKind", record.requestKind);
  optional("clientRequestId", record.clientRequestId);
  optional("upstreamRequestId", record.upstreamRequestId);
  optional("cfRay", record.cfRay);
  optional("responseId", record.responseId);
  optional("model", record.model);
  optional("reasoningEffort", record.reasoningEffort);
  optional("phase", record.phase);
  optional("outcome", record.outcome);
  optional("httpStatus", record.httpStatus);
  optional("elapsedMs", record.elapsedMs);
  optional("upstreamBytes", record.upstreamBytes);
  optional("downstreamBytes", record.downstreamBytes);
  optional("lastEventType", record.lastEventType);
  optional("terminalEventType", record.terminalEventType);
  optional("terminalObserved", record.terminalObserved);
  optional("terminalBytesWritten", record.terminalBytesWritten);
  optional("inspectionIncomplete", record.inspectionIncomplete);
  optional("upstreamEOF", record.upstreamEOF);
  optional("requestCancelled", record.requestCancelled);
  optional("readError", record.readError);
  optional("writeError", record.writeError);
  optional("upstreamErrorCode", record.upstreamErrorCode);
  optional("upstreamErrorMessage", record.upstreamErrorMessage);
  optional("causeTruncated", record.causeTruncated);
  optional("droppedRecords", record.droppedRecords);
  if (!decoded) return std::nullopt;
  return record;
}

}  // namespace wayfern
