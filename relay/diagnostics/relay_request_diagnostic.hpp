#pragma once
// One diagnostic record: a request that ended other than with a clean, fully delivered completion, or
// an "overflow" record counting the records that could not be written.
#include <cstdint>
#include <optional>
#include <string>

namespace relay {

// A record: the fields of one diagnostic line, written as the relay saw the request.
struct RelayRequestDiagnostic {
  std::string kind = "request";
  std::string occurredAt = {};
  std::string service = {};
  std::string upstream = {};
  std::string threadId = {};
  std::string turnId = {};
  std::string requestKind = {};
  std::string clientRequestId = {};
  std::string upstreamRequestId = {};
  std::string cfRay = {};
  std::string responseId = {};
  std::string model = {};
  std::string reasoningEffort = {};
  std::string phase = {};
  std::string outcome = {};
  int httpStatus = 0;
  std::int64_t elapsedMs = 0;
  std::int64_t upstreamBytes = 0;
  std::int64_t downstreamBytes = 0;
  std::string lastEventType = {};
  std::string terminalEventType = {};
  bool terminalObserved = false;
  bool terminalBytesWritten = false;
  bool inspectionIncomplete = false;
  bool upstreamEOF = false;
  bool requestCancelled = false;
  std::string readError = {};
  std::string writeError = {};
  std::string upstreamErrorCode = {};
  std::string upstreamErrorMessage = {};
  bool causeTruncated = false;
  std::uint64_t droppedRecords = 0;
};

// Compact JSON in the record's member order; "<", ">" and "&" in texts as unicode escapes.
std::string encodeRelayRequestDiagnostic(const RelayRequestDiagnostic& record);

// Now, in UTC, as RFC 3339 with up to nine fraction digits (trailing zeros left out) and "Z".
std::string diagnosticTimestamp();

}  // namespace relay
