#pragma once
// What a conversation request intends to submit, handed to the runtime bus with "turn/start" and
// "thread/queue/add", and the vocabulary of attempts it is built from.
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/agent_submission_source.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AgentSubmissionAttemptKind, firstMessageTurn, boundFirstTurn, directTurn, queueAdd);

// The raw value: the case name.
std::string_view rawValue(AgentSubmissionAttemptKind kind);

FOUNDATION_NAMED_ENUM(AgentSubmissionProvenanceIntentUnavailability, sourceConflict, shadowCapacityExceeded);

std::string_view rawValue(AgentSubmissionProvenanceIntentUnavailability unavailability);

// `eligible`, or `unavailable` with the reason the message can never be tied to a turn.
class AgentSubmissionProvenanceIntentDisposition {
 public:
  static AgentSubmissionProvenanceIntentDisposition eligible() { return AgentSubmissionProvenanceIntentDisposition(); }
  static AgentSubmissionProvenanceIntentDisposition unavailable(AgentSubmissionProvenanceIntentUnavailability reason) {
    return AgentSubmissionProvenanceIntentDisposition(reason);
  }

  bool isEligible() const { return !unavailability_; }
  // The reason of `unavailable`; nothing for `eligible`.
  const std::optional<AgentSubmissionProvenanceIntentUnavailability>& unavailability() const { return unavailability_; }

  friend bool operator==(const AgentSubmissionProvenanceIntentDisposition&,
                         const AgentSubmissionProvenanceIntentDisposition&) = default;

 private:
  AgentSubmissionProvenanceIntentDisposition() = default;
  explicit AgentSubmissionProvenanceIntentDisposition(AgentSubmissionProvenanceIntentUnavailability reason)
      : unavailability_(reason) {}
  std::optional<AgentSubmissionProvenanceIntentUnavailability> unavailability_;
};

struct AgentSubmissionProvenanceIntent {
  std::string bridgeRequestID;
  AgentSubmissionAttemptKind kind = AgentSubmissionAttemptKind::directTurn;
  AgentSubmissionSourceSnapshot source = AgentSubmissionSourceSnapshot::none();
  AgentSubmissionProvenanceIntentDisposition disposition = AgentSubmissionProvenanceIntentDisposition::eligible();
  friend bool operator==(const AgentSubmissionProvenanceIntent&, const AgentSubmissionProvenanceIntent&) = default;
};

}  // namespace wayfern
