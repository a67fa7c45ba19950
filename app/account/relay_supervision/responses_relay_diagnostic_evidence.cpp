#include "app/account/relay_supervision/responses_relay_diagnostic_evidence.hpp"

namespace wayfern {
namespace {

constexpr const char* kReportSource = "responses_relay";

void addIfPresent(std::map<std::string, std::string>& attributes, const char* key, const std::optional<std::string>& value) {
  if (value && !value->empty()) attributes.emplace(key, *value);
}

}  // namespace

std::string ResponsesRelayDiagnosticChannelFailure::code() const {
  switch (kind) {
    case Case::unsupportedSchemaVersion:
      return "diagnostic_schema_unsupported";
    case Case::readFailed:
      return "diagnostic_read_failed";
    case Case::oversizedRecord:
      return "diagnostic_record_too_large";
    case Case::invalidRecord:
      return "diagnostic_record_invalid";
    case Case::incompleteRecord:
      return "diagnostic_record_incomplete";
    case Case::drainLimitReached:
      return "diagnostic_drain_limit_reached";
  }
  return "diagnostic_record_invalid";
}

std::string ResponsesRelayDiagnosticChannelFailure::jsonText() const {
  const std::string head = R"({"code":")" + code() + "\"";
  if (kind == Case::unsupportedSchemaVersion) return head + R"(,"schemaVersion":)" + std::to_string(schemaVersion) + "}";
  if (kind == Case::readFailed) return head + R"(,"systemCode":)" + std::to_string(systemCode) + "}";
  return head + "}";
}

std::string ResponsesRelayDiagnosticEvidence::code() const {
  if (const auto* failure = std::get_if<ResponsesRelayDiagnosticChannelFailure>(&value)) return failure->code();
  const auto& record = std::get<ResponsesRelayDiagnostic>(value);
  if (record.kind == "overflow") return "diagnostic_records_dropped";
  return record.outcome.value_or("");
}

std::map<std::string, std::string> ResponsesRelayDiagnosticEvidence::reportAttributes() const {
  std::map<std::string, std::string> attributes{{"source", kReportSource}};
  const auto* record = std::get_if<ResponsesRelayDiagnostic>(&value);
  if (record == nullptr) return attributes;
  attributes.emplace("occurredAt", record->occurredAt);
  addIfPresent(attributes, "threadId", record->threadId);
  addIfPresent(attributes, "turnId", record->turnId);
  addIfPresent(attributes, "model_service", record->service);
  addIfPresent(attributes, "model_id", record->model);
  addIfPresent(attributes, "upstreamRequestId", record->upstreamRequestId);
  addIfPresent(attributes, "clientRequestId", record->clientRequestId);
  addIfPresent(attributes, "responseId", record->responseId);
  addIfPresent(attributes, "requestKind", record->requestKind);
  addIfPresent(attributes, "reasoning_effort", record->reasoningEffort);
  addIfPresent(attributes, "phase", record->phase);
  return attributes;
}

std::string ResponsesRelayDiagnosticEvidence::jsonText() const {
  if (const auto* failure = std::get_if<ResponsesRelayDiagnosticChannelFailure>(&value)) return failure->jsonText();
  return wayfern::jsonText(std::get<ResponsesRelayDiagnostic>(value));
}

}  // namespace wayfern
