#pragma once
// The first user message of a turn as the runtime showed it, live or in a resume answer.
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_candidate_key.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_key.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_user_message_item_id.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_key.hpp"

namespace wayfern {

// Where the item was seen. The same item id seen in two places gives two different values.
struct AgentRuntimeInitialUserMessageItemIdentity {
  enum class Case {
    liveNotification,  // "item/started" or "item/completed"
    resumeProjection,  // the answer to "thread/resume"
  };
  Case kind = Case::liveNotification;
  AgentRuntimeUserMessageItemID itemID;
  friend bool operator==(const AgentRuntimeInitialUserMessageItemIdentity&,
                         const AgentRuntimeInitialUserMessageItemIdentity&) = default;
};

struct AgentRuntimeInitialUserMessageEvidence {
  AgentRuntimeTurnSubmissionKey turnKey;
  AgentSubmissionClientUserMessageID clientUserMessageID;  // the item's "clientId"
  AgentRuntimeInitialUserMessageItemIdentity itemIdentity;

  // The message the evidence names: (turn's generation, (turn's thread, client user message id)).
  AgentRuntimeSubmissionCandidateKey candidateKey() const {
    return {turnKey.generation, {turnKey.threadID, clientUserMessageID}};
  }

  friend bool operator==(const AgentRuntimeInitialUserMessageEvidence&,
                         const AgentRuntimeInitialUserMessageEvidence&) = default;
};

}  // namespace wayfern
