#include "app/agent_runtime/infrastructure/provenance/agent_runtime_provenance_projection.hpp"

#include <string>

#include "app/agent_runtime/infrastructure/provenance/agent_runtime_initial_user_message_evidence.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_queued_submission_id.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_acceptance.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_user_message_item_id.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_key.hpp"

namespace wayfern {

namespace {

using Ledger = AgentRuntimeTurnSubmissionProvenanceLedger;
using Unavailability = AgentRuntimeTurnSubmissionUnavailability;
using ItemIdentity = AgentRuntimeInitialUserMessageItemIdentity;

bool isCurrent(const std::optional<AgentRuntimeGeneration>& currentGeneration,
               const AgentRuntimeGeneration& generation) {
  return currentGeneration && *currentGeneration == generation;
}

const VadedJSONValue* objectMember(const VadedJSONValue& value, std::string_view name) {
  const VadedJSONValue* member = value.find(name);
  return member != nullptr && member->ifObject() != nullptr ? member : nullptr;
}

const VadedJSONValue* nonEmptyObjectMember(const VadedJSONValue& value, std::string_view name) {
  const VadedJSONValue* member = objectMember(value, name);
  return member != nullptr && !member->ifObject()->empty() ? member : nullptr;
}

bool hasStringMember(const VadedJSONValue& value, std::string_view name, std::string_view expected) {
  const std::string* text = value.findString(name);
  return text != nullptr && *text == expected;
}

std::optional<AgentTurnID> turnIDMember(const VadedJSONValue& value, std::string_view name) {
  const std::string* text = value.findString(name);
  if (text == nullptr) return std::nullopt;
  auto turnID = AgentTurnID::initValidatingAppServerValue(*text);
  return turnID ? std::optional(std::move(*turnID)) : std::nullopt;
}

// The "clientId" and "id" of a user-message item, when both are valid.
struct UserMessageItem {
  AgentSubmissionClientUserMessageID clientUserMessageID;
  AgentRuntimeUserMessageItemID itemID;
};

std::optional<UserMessageItem> usableUserMessageItem(const VadedJSONValue& item) {
  const std::string* clientText = item.findString("clientId");
  const std::string* idText = item.findString("id");
  if (clientText == nullptr || idText == nullptr) return std::nullopt;
  auto clientUserMessageID = AgentSubmissionClientUserMessageID::make(*clientText);
  auto itemID = AgentRuntimeUserMessageItemID::make(*idText);
  if (!clientUserMessageID || !itemID) return std::nullopt;
  return UserMessageItem{std::move(*clientUserMessageID), std::move(*itemID)};
}

AgentRuntimeInitialUserMessageEvidence evidence(AgentRuntimeTurnSubmissionKey turn, UserMessageItem item,
                                                ItemIdentity::Case seen) {
  return {std::move(turn), std::move(item.clientUserMessageID), {seen, std::move(item.itemID)}};
}

void projectQueueAddResponse(Ledger& ledger, const AgentRuntimeSubmissionOrigin& origin,
                             const VadedJSONValue& response) {
  const VadedJSONValue* queued = nonEmptyObjectMember(response, "queuedSubmission");
  if (queued != nullptr) {
    const std::string* idText = queued->findString("id");
    auto queuedID = idText == nullptr ? std::nullopt : AgentRuntimeQueuedSubmissionID::make(*idText);
    const std::string& submitted = origin.candidateKey.submissionKey.clientUserMessageID.rawValue();
    if (queuedID && hasStringMember(*queued, "clientUserMessageId", submitted)) {
      ledger.recordAcceptance(origin.originID, AgentRuntimeSubmissionAcceptance::queueAddResponse(std::move(*queuedID)));
      return;
    }
  }
  ledger.recordInvalidAuthoritativeResponse(origin.originID);
}

void projectTurnStartResponse(Ledger& ledger, const AgentRuntimeSubmissionOrigin& origin,
                              const VadedJSONValue& response) {
  const VadedJSONValue* turn = nonEmptyObjectMember(response, "turn");
  auto turnID = turn == nullptr ? std::nullopt : turnIDMember(*turn, "id");
  if (!turnID) {
    ledger.recordInvalidAuthoritativeResponse(origin.originID);
    return;
  }
  AgentRuntimeTurnSubmissionKey key{origin.candidateKey.generation, origin.candidateKey.submissionKey.threadID,
                                    std::move(*turnID)};
  ledger.recordAcceptance(origin.originID, AgentRuntimeSubmissionAcceptance::turnStartResponse(std::move(key)));
}

// The one turn of the page whose "status" is "inProgress"; nothing when none or several are.
const VadedJSONValue* onlyTurnInProgress(const VadedJSONValue& response) {
  const VadedJSONValue* page = objectMember(response, "initialTurnsPage");
  const VadedJSONValue* data = page == nullptr ? nullptr : page->find("data");
  if (data == nullptr || data->ifArray() == nullptr) return nullptr;
  const VadedJSONValue* found = nullptr;
  for (const VadedJSONValue& turn : *data->ifArray()) {
    if (turn.ifObject() == nullptr || !hasStringMember(turn, "status", "inProgress")) continue;
    if (found != nullptr) return nullptr;
    found = &turn;
  }
  return found;
}

const VadedJSONValue* firstUserMessageItem(const VadedJSONValue& turn) {
  const VadedJSONValue* items = turn.find("items");
  if (items == nullptr || items->ifArray() == nullptr) return nullptr;
  for (const VadedJSONValue& item : *items->ifArray()) {
    if (item.ifObject() != nullptr && hasStringMember(item, "type", "userMessage")) return &item;
  }
  return nullptr;
}

}  // namespace

void projectCommandResponse(const std::optional<AgentRuntimeGeneration>& currentGeneration, Ledger& ledger,
                            const AgentRuntimeAnsweredCommand& command, const VadedJSONValue& response) {
  projectAuthoritativeResponse(currentGeneration, ledger, command, response);
  if (command.method == AgentRuntimeMethod::threadResume && command.threadID) {
    projectResumeResponse(currentGeneration, ledger, command.runtimeGeneration, *command.threadID, response);
  }
}

void projectAuthoritativeResponse(const std::optional<AgentRuntimeGeneration>& currentGeneration, Ledger& ledger,
                                  const AgentRuntimeAnsweredCommand& command, const VadedJSONValue& response) {
  if (!command.submissionOrigin) return;
  const AgentRuntimeSubmissionOrigin& origin = *command.submissionOrigin;
  if (!isCurrent(currentGeneration, origin.candidateKey.generation)) return;
  switch (command.method) {
    case AgentRuntimeMethod::threadQueueAdd:
      projectQueueAddResponse(ledger, origin, response);
      return;
    case AgentRuntimeMethod::turnStart:
      projectTurnStartResponse(ledger, origin, response);
      return;
    default:
      return;
  }
}

void projectResumeResponse(const std::optional<AgentRuntimeGeneration>& currentGeneration, Ledger& ledger,
                           const AgentRuntimeGeneration& generation, const ThreadID& threadID,
                           const VadedJSONValue& response) {
  if (!isCurrent(currentGeneration, generation)) return;
  const VadedJSONValue* thread = objectMember(response, "thread");
  if (thread == nullptr || !hasStringMember(*thread, "id", threadID.rawValue())) return;
  const VadedJSONValue* status = objectMember(*thread, "status");
  if (status == nullptr || !hasStringMember(*status, "type", "active")) return;
  const VadedJSONValue* turn = onlyTurnInProgress(response);
  if (turn == nullptr) return;
  auto turnID = turnIDMember(*turn, "id");
  if (!turnID) return;
  AgentRuntimeTurnSubmissionKey key{generation, threadID, std::move(*turnID)};
  const VadedJSONValue* item = firstUserMessageItem(*turn);
  auto usable = item == nullptr ? std::nullopt : usableUserMessageItem(*item);
  if (!usable) {
    ledger.recordUnavailability(key, Unavailability::resumeSnapshotInitialUserMessageUnavailable);
    return;
  }
  ledger.observeResumeProjection(evidence(std::move(key), std::move(*usable), ItemIdentity::Case::resumeProjection));
}

void observeUserMessageItem(const std::optional<AgentRuntimeGeneration>& currentGeneration, Ledger& ledger,
                            std::string_view method, const std::optional<ThreadID>& threadID,
                            const VadedJSONValue& params) {
  if (method != "item/started" && method != "item/completed") return;
  if (!currentGeneration || !threadID || params.ifObject() == nullptr) return;
  auto turnID = turnIDMember(params, "turnId");
  if (!turnID) return;
  const VadedJSONValue* item = nonEmptyObjectMember(params, "item");
  if (item == nullptr || !hasStringMember(*item, "type", "userMessage")) return;
  AgentRuntimeTurnSubmissionKey key{*currentGeneration, *threadID, std::move(*turnID)};
  auto usable = usableUserMessageItem(*item);
  if (!usable) {
    // Without a usable client id the turn's provenance can never be established.
    ledger.recordUnavailability(key, Unavailability::submissionCandidateUnavailable);
    return;
  }
  ledger.observeInitialUserMessage(evidence(std::move(key), std::move(*usable), ItemIdentity::Case::liveNotification));
}

void applyToCurrentGenerationTurn(const std::optional<AgentRuntimeGeneration>& currentGeneration, Ledger& ledger,
                                  const AgentRuntimeGeneration& generation, const ThreadID& threadID,
                                  const AgentTurnID& turnID, AgentRuntimeTurnLedgerOperation operation) {
  if (!isCurrent(currentGeneration, generation)) return;
  (ledger.*operation)(AgentRuntimeTurnSubmissionKey{generation, threadID, turnID});
}

}  // namespace wayfern
