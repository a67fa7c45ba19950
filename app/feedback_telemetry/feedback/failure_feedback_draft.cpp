#include "app/feedback_telemetry/feedback/failure_feedback_draft.hpp"

#include <fmt/chrono.h>

#include "app/feedback_telemetry/feedback/failure_evidence_capture.hpp"
#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "foundation/crypto/sha256.hpp"

namespace wayfern {

namespace {

// Internet date-time in UTC to whole seconds: "2026-03-04T13:05:07Z".
std::string utcSeconds(std::chrono::system_clock::time_point instant) {
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", std::chrono::floor<std::chrono::seconds>(instant));
}

}  // namespace

FailureFeedbackDraft::FailureFeedbackDraft(std::string categoryKey, std::string_view stage, std::string_view evidence,
                                           std::string_view language)
    : FailureFeedbackDraft(std::move(categoryKey), stage, evidence, FailureEvidenceCapture::current(language)) {}

FailureFeedbackDraft::FailureFeedbackDraft(std::string categoryKey, std::string_view stage, std::string_view evidence,
                                           const FailureEvidenceCapture& capture)
    : category(std::move(categoryKey)) {
  foundation::Sha256 digest;
  digest.update(category);
  digest.update("\n");
  digest.update(stage);
  digest.update("\n");
  digest.update(evidence);
  id = foundation::lowercaseHex(digest.finish());

  std::string text = "Failure stage: ";
  text += stage;
  text += "\nDiagnostic capture time: " + utcSeconds(capture.instant);
  text += "\nTime zone: " + capture.timeZone;
  text += "\n" + capture.environment.diagnosticSummary();
  text += "\n\n--- Failure evidence ---\n";
  text += evidence;
  text += "\n\nFields absent from this evidence were not collected. Capture time is not the failure time.";
  details = redactSensitiveText(text, false);
}

}  // namespace wayfern
