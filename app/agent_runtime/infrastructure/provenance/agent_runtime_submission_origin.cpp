#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_origin.hpp"

namespace wayfern {
namespace {

bool methodMatchesKind(AgentRuntimeMethod method, AgentSubmissionAttemptKind kind) {
  switch (method) {
    case AgentRuntimeMethod::turnStart:
      return kind == AgentSubmissionAttemptKind::firstMessageTurn || kind == AgentSubmissionAttemptKind::boundFirstTurn ||
             kind == AgentSubmissionAttemptKind::directTurn;
    case AgentRuntimeMethod::threadQueueAdd:
      return kind == AgentSubmissionAttemptKind::queueAdd;
    default:
      return false;
  }
}

bool sentUnderCurrentGeneration(const AgentRuntimeSubmissionRequest& request) {
  return request.currentGeneration && *request.currentGeneration == request.generation;
}

}  // namespace

std::optional<AgentRuntimeSubmissionOrigin> buildSubmissionOrigin(const AgentRuntimeSubmissionRequest& request,
                                                                  const VadedJSONValue& params) {
  if (!request.intent || !sentUnderCurrentGeneration(request) || !request.threadID) return std::nullopt;
  if (!methodMatchesKind(request.method, request.intent->kind)) return std::nullopt;
  const std::string* threadText = params.findString("threadId");
  if (threadText == nullptr || *threadText != request.threadID->rawValue()) return std::nullopt;
  const std::string* clientText = params.findString("clientUserMessageId");
  if (clientText == nullptr) return std::nullopt;
  auto clientUserMessageID = AgentSubmissionClientUserMessageID::make(*clientText);
  if (!clientUserMessageID) return std::nullopt;
  const AgentSubmissionProvenanceIntent& intent = *request.intent;
  return AgentRuntimeSubmissionOrigin{
      {request.generation, {*request.threadID, std::move(*clientUserMessageID)}},
      request.originID,
      intent.bridgeRequestID,
      intent.kind,
      intent.source,
      intent.disposition,
      request.method,
      request.turnLifecycleRevision,
  };
}

std::optional<AgentRuntimeTurnSubmissionKey> steeredTurnKey(const AgentRuntimeSubmissionRequest& request,
                                                            const VadedJSONValue& params) {
  if (request.method != AgentRuntimeMethod::turnSteer || !sentUnderCurrentGeneration(request)) return std::nullopt;
  if (!request.threadID || !request.activeTurnID) return std::nullopt;
  const std::string* expected = params.findString("expectedTurnId");
  if (expected == nullptr || *expected != request.activeTurnID->rawValue()) return std::nullopt;
  return AgentRuntimeTurnSubmissionKey{request.generation, *request.threadID, *request.activeTurnID};
}

}  // namespace wayfern
