#include "app/account/relay_supervision/relay_failure_reporting.hpp"

#include <utility>

#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_exception_model.hpp"
#include "platform/call_stack.hpp"
#include "platform/system_information.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kRelayFailureOperation = "relay_stream";
constexpr std::string_view kRecordWithoutOutcome = "relay_record_without_outcome";

}  // namespace

std::string relayFailureCode(const ResponsesRelayDiagnosticEvidence& evidence) {
  std::string code = evidence.code();
  return code.empty() ? std::string(kRecordWithoutOutcome) : code;
}

std::string relayFailureEvidenceText(const ResponsesRelayDiagnosticEvidence& evidence) {
  const auto* record = std::get_if<ResponsesRelayDiagnostic>(&evidence.value);
  if (record == nullptr) return evidence.jsonText();
  std::string text = "Relay observation: " + relayFailureCode(evidence);
  if (record->requestCancelled.value_or(false)) text += "\nRequest cancellation observed: true";
  const std::pair<std::string_view, const std::optional<std::string>*> errors[] = {
      {"Read error", &record->readError},
      {"Write error", &record->writeError},
      {"Upstream code", &record->upstreamErrorCode},
      {"Upstream message", &record->upstreamErrorMessage},
  };
  for (const auto& [label, value] : errors) {
    if (value->has_value() && !(*value)->empty()) text += "\n" + std::string(label) + ": " + **value;
  }
  return text + "\n\nRelay evidence:\n" + evidence.jsonText();
}

// Not inlined, so that the frame left out of the captured stack is always this one.
[[gnu::noinline]] void reportRelayFailureEvidence(const ResponsesRelayDiagnosticEvidence& evidence) {
  auto returnAddresses = platform::captureReturnAddresses(kMaximumReportReturnAddresses + 1);
  if (!returnAddresses.empty()) returnAddresses.erase(returnAddresses.begin());
  NonFatalErrorReport report{
      .detailText = [detailCopy = evidence] { return relayFailureEvidenceText(detailCopy); },
      .operationName = std::string(kRelayFailureOperation),
      .category = [categoryCopy = evidence] { return relayFailureCode(categoryCopy); },
      .identifier = [] { return std::optional<std::string>(); },
      .errorCode = 1,
      .attributes = evidence.reportAttributes(),
      .returnAddresses = std::move(returnAddresses),
      .capturedAt = std::chrono::system_clock::now(),
      .uptimeSeconds = platform::systemUptimeSeconds(),
  };
  CorvaneTalvoErrorReportingQueue::shared().submit(
      [report = std::move(report)](RedactedCrashReporter& reporter) { recordNonFatalReport(reporter, report); });
}

}  // namespace wayfern
