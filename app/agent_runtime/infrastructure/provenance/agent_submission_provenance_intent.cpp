#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"

namespace wayfern {

std::string_view rawValue(AgentSubmissionAttemptKind kind) {
  return foundation::caseName(kind);
}

std::string_view rawValue(AgentSubmissionProvenanceIntentUnavailability unavailability) {
  return foundation::caseName(unavailability);
}

}  // namespace wayfern
