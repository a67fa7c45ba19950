#pragma once
// One diagnostic record of the relay: a failed or damaged model request ("request"), or a count of
// records the relay had to drop ("overflow"). Decoded from the JSON that follows the marker of a
// diagnostic line on the relay's standard error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

// A record: the members of one diagnostic line, each absent when the relay left it out.
struct ResponsesRelayDiagnostic {
  std::int64_t schemaVersion = 0;
  std::string kind;
  std::string occurredAt;
  std::optional<std::string> service;
  std::optional<std::string> upstream;
  std::optional<std::string> threadId;
  std::optional<std::string> turnId;
  std::optional<std::string> requestKind;
  std::optional<std::string> clientRequestId;
  std::optional<std::string> upstreamRequestId;
  std::optional<std::string> cfRay;
  std::optional<std::string> responseId;
  std::optional<std::string> model;
  std::optional<std::string> reasoningEffort;
  std::optional<std::string> phase;
  std::optional<std::string> outcome;
  std::optional<std::int64_t> httpStatus;
  std::optional<std::int64_t> elapsedMs;
  std::optional<std::int64_t> upstreamBytes;
  std::optional<std::int64_t> downstreamBytes;
  std::optional<std::string> lastEventType;
  std::optional<std::string> terminalEventType;
  std::optional<bool> terminalObserved;
  std::optional<bool> terminalBytesWritten;
  std::optional<bool> inspectionIncomplete;
  std::optional<bool> upstreamEOF;
  std::optional<bool> requestCancelled;
  std::optional<std::string> readError;
  std::optional<std::string> writeError;
  std::optional<std::string> upstreamErrorCode;
  std::optional<std::string> upstreamErrorMessage;
  std::optional<bool> causeTruncated;
  std::optional<std::uint64_t> droppedRecords;

  friend bool operator==(const ResponsesRelayDiagnostic&, const ResponsesRelayDiagnostic&) = default;
};

// Whether the record obeys the rules of its kind (the schema version aside).
bool isValid(const ResponsesRelayDiagnostic& record);
// Compact JSON, keys in ascending order, absent members left out, "/" not escaped.
std::string jsonText(const ResponsesRelayDiagnostic& record);

// The record of the JSON text after the marker; nothing when it is not one (a required member missing,
// a member of the wrong type, a number out of range).
std::optional<ResponsesRelayDiagnostic> decodeResponsesRelayDiagnostic(std::string_view json);

// An internet date-time in UTC: "YYYY-MM-DDTHH:MM:SS", an optional fraction of 1 to 9 digits, then "Z".
bool isInternetDateTimeInUTC(std::string_view text);

}  // namespace wayfern
