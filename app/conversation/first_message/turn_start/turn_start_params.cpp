#include "app/conversation/first_message/turn_start/turn_start_params.hpp"

#include <utility>

namespace wayfern {

bool isValidTurnStartParams(const foundation::Json& params) {
  const auto* object = params.ifObject();
  if (!object || object->size() != 2) return false;
  const auto* clientID = foundation::findString(*object, "clientUserMessageId");
  const auto* input = foundation::findMember(*object, "input");
  return clientID && !clientID->empty() && input && input->ifArray();
}

std::optional<AgentSubmissionProvenanceIntent> recordTurnProvenance(AgentSubmissionProvenanceStore& store,
                                                                    const ThreadID& threadID,
                                                                    const foundation::Json& params,
                                                                    std::string bridgeRequestID,
                                                                    AgentSubmissionAttemptKind kind,
                                                                    AgentSubmissionSourceSnapshot source) {
  const auto* clientID = params.findString("clientUserMessageId");
  if (!clientID) return std::nullopt;
  auto clientUserMessageID = AgentSubmissionClientUserMessageID::make(*clientID);
  if (!clientUserMessageID) return std::nullopt;
  return store.recordIntent(AgentSubmissionAttempt{{threadID, std::move(*clientUserMessageID)},
                                                   std::move(bridgeRequestID), kind, std::move(source)});
}

}  // namespace wayfern
