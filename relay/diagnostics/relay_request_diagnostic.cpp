#include "relay/diagnostics/relay_request_diagnostic.hpp"

#include <chrono>
#include <ctime>

#include <fmt/format.h>

#include "relay/body/json_object.hpp"

namespace relay {
namespace {

class DiagnosticWriter {
 public:
  void text(std::string_view name, std::string_view value, bool always = false) {
    if (value.empty() && !always) return;
    member(name);
    for (const char c : encodeJsonString(value)) {
      if (c == '<') {
        json_ += "\\u003c";
      } else if (c == '>') {
        json_ += "\\u003e";
      } else if (c == '&') {
        json_ += "\\u0026";
      } else {
        json_ += c;
      }
    }
  }
  template <typename Number>
  void number(std::string_view name, Number value, bool always = false) {
    if (value == 0 && !always) return;
    member(name);
    json_ += std::to_string(value);
  }
  void boolean(std::string_view name, bool value) {
    member(name);
    json_ += value ? "true" : "false";
  }
  std::string finish() { return json_ + "}"; }

 private:
  void member(std::string_view name) {
    json_ += json_.size() > 1 ? ",\"" : "\"";
    json_ += name;
    json_ += "\":";
  }
  std::string json_ = "{";
};

}  // namespace

std::string encodeRelayRequestDiagnostic(const RelayRequestDiagnostic& record) {
  DiagnosticWriter writer;
  writer.number("schemaVersion", 1, true);
  writer.text("kind", record.kind, true);
  writer.text("occurredAt", record.occurredAt, true);
  writer.text("service", record.service);
  writer.text("upstream", record.upstream);
  writer.text("threadId", record.threadId);
  writer.text("turnId", record.turnId);
  writer.text("requestKind", record.requestKind);
  writer.text("clientRequestId", record.clientRequestId);
  writer.text("upstreamRequestId", record.upstreamRequestId);
  writer.text("cfRay", record.cfRay);
  writer.text("responseId", record.responseId);
  writer.text("model", record.model);
  writer.text("reasoningEffort", record.reasoningEffort);
  writer.text("phase", record.phase);
  writer.text("outcome", record.outcome);
  writer.number("httpStatus", record.httpStatus);
  writer.number("elapsedMs", record.elapsedMs);
  writer.number("upstreamBytes", record.upstreamBytes);
  writer.number("downstreamBytes", record.downstreamBytes);
  writer.text("lastEventType", record.lastEventType);
  writer.text("terminalEventType", record.terminalEventType);
  writer.boolean("terminalObserved", record.terminalObserved);
  writer.boolean("terminalBytesWritten", record.terminalBytesWritten);
  writer.boolean("inspectionIncomplete", record.inspectionIncomplete);
  writer.boolean("upstreamEOF", record.upstreamEOF);
  writer.boolean("requestCancelled", record.requestCancelled);
  writer.text("readError", record.readError);
  writer.text("writeError", record.writeError);
  writer.text("upstreamErrorCode", record.upstreamErrorCode);
  writer.text("upstreamErrorMessage", record.upstreamErrorMessage);
  writer.boolean("causeTruncated", record.causeTruncated);
  writer.number("droppedRecords", record.droppedRecords);
  return writer.finish();
}

std::string diagnosticTimestamp() {
  const auto now = std::chrono::system_clock::now();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count();
  const std::time_t whole = std::chrono::system_clock::to_time_t(seconds);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                                 utc.tm_hour, utc.tm_min, utc.tm_sec);
  if (nanoseconds != 0) {
    std::string fraction = fmt::format("{:09}", nanoseconds);
    while (fraction.ends_with('0')) fraction.pop_back();
    text += "." + fraction;
  }
  return text + "Z";
}

}  // namespace relay
