#pragma once
// The failure a screen hands to the bug-report window: a stable identity, the initial issue category
// and the evidence text, stamped and redacted, that the report starts with.
#include <string>
#include <string_view>

namespace wayfern {

struct FailureEvidenceCapture;

struct FailureFeedbackDraft {
  // 64 lowercase hex digits: SHA-256 of category, stage and the raw evidence, so one failure always has
  // one identity.
  std::string id;
  // An issue category key, stored as given.
  std::string category;
  // The stage, capture time, time zone, environment and evidence, redacted in full mode.
  std::string details;

  // `categoryKey` is the issue category; `stage` names where the failure happened; `evidence` holds the
  // field lines the caller collected; `language` is the interface language's locale code. Captures the
  // time, zone and environment now.
  FailureFeedbackDraft(std::string categoryKey, std::string_view stage, std::string_view evidence,
                       std::string_view language);
  FailureFeedbackDraft(std::string categoryKey, std::string_view stage, std::string_view evidence,
                       const FailureEvidenceCapture& capture);

  friend bool operator==(const FailureFeedbackDraft&, const FailureFeedbackDraft&) = default;
};

}  // namespace wayfern
