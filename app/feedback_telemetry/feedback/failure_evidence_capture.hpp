#pragma once
// What a failure draft records besides the caller's evidence: when it was captured, in which time zone,
// and on which application and system.
#include <chrono>
#include <string>
#include <string_view>

#include "app/feedback_telemetry/feedback/response_feedback_environment.hpp"

namespace wayfern {

struct FailureEvidenceCapture {
  std::chrono::system_clock::time_point instant;
  // An identifier of the time-zone database, such as "Europe/Berlin".
  std::string timeZone;
  ResponseFeedbackEnvironment environment;

  // Now, the machine's current time zone, and this application's environment in `language`.
  static FailureEvidenceCapture current(std::string_view language);

  friend bool operator==(const FailureEvidenceCapture&, const FailureEvidenceCapture&) = default;
};

}  // namespace wayfern
