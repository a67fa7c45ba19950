#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"

namespace wayfern {

std::string_view rawValue(AgentSubmissionAttemptKind kind) {
  switch (kind) {
    case AgentSubmissionAttemptKind::firstMessageTurn: return "firstMessageTurn";
    case AgentSubmissionAttemptKind::boundFirstTurn: return "boundFirstTurn";
    case AgentSubmissionAttemptKind::directTurn: return "directTurn";
    case AgentSubmissionAttemptKind::queueAdd: return "queueAdd";
  }
  return "";
}

std::string_view rawValue(AgentSubmissionProvenanceIntentUnavailability unavailability) {
  switch (unavailability) {
    case AgentSubmissionProvenanceIntentUnavailability::sourceConflict: return "sourceConflict";
    case AgentSubmissionProvenanceIntentUnavailability::shadowCapacityExceeded: return "shadowCapacityExceeded";
  }
  return "";
}

}  // namespace wayfern
