#include "app/feedback_telemetry/feedback/failure_evidence_capture.hpp"

#include "platform/system_information.hpp"

namespace wayfern {

FailureEvidenceCapture FailureEvidenceCapture::current(std::string_view language) {
  return {std::chrono::system_clock::now(), platform::currentTimeZoneIdentifier(), ResponseFeedbackEnvironment::current(language)};
}

}  // namespace wayfern
