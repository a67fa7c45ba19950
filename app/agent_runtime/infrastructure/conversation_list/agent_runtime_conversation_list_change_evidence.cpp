#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_evidence.hpp"

#include "app/agent_runtime/history_projection/conversation_history_projection.hpp"

namespace wayfern {
namespace {

using ListChangeEvidence = AgentRuntimeConversationListChangeEvidence;
using ListChangeFailure = AgentRuntimeConversationListChangeProjectionFailure;
using Projected = std::expected<std::optional<ListChangeEvidence>, ListChangeFailure>;

constexpr std::string_view kThreadStarted = "thread/started";
constexpr std::string_view kThreadStatusChanged = "thread/status/changed";
constexpr std::string_view kThreadNameUpdated = "thread/name/updated";
constexpr std::string_view kThreadArchived = "thread/archived";
constexpr std::string_view kThreadUnarchived = "thread/unarchived";
constexpr std::string_view kThreadDeleted = "thread/deleted";

// "threadId" as given, untrimmed; only the empty text is refused as invalid, any non-text as missing.
std::expected<ThreadID, ListChangeFailure> readThreadIdentifier(const VadedJSONValue& params, std::string_view method) {
  const auto* value = params.find("threadId");
  const auto* text = value == nullptr ? nullptr : value->ifString();
  if (text == nullptr) return std::unexpected(ListChangeFailure::threadIdentifierMissing(std::string(method)));
  auto identifier = ThreadID::initValidatingAppServerValue(*text);
  if (!identifier)
    return std::unexpected(ListChangeFailure::threadIdentifierInvalid(std::string(method), identifier.error()));
  return std::move(*identifier);
}

Projected projectStarted(const std::optional<VadedJSONValue>& params) {
  // Absent params are no object, just like a JSON null; the projection reports them as such.
  const VadedJSONValue absent;
  auto projection = ConversationHistoryStartedThreadProjection::init(params ? *params : absent);
  if (!projection) return std::unexpected(ListChangeFailure::history(std::move(projection.error())));
  return ListChangeEvidence::started(std::move(*projection));
}

Projected projectStatusChanged(const VadedJSONValue& params) {
  auto threadID = readThreadIdentifier(params, kThreadStatusChanged);
  if (!threadID) return std::unexpected(std::move(threadID.error()));
  auto status = ConversationHistoryProjection::projectStatus(params.find("status"), 0);
  if (!status) return std::unexpected(ListChangeFailure::history(std::move(status.error())));
  return ListChangeEvidence::statusChanged(std::move(*threadID), std::move(*status));
}

// The name is read before the thread identifier, so a bad name wins over a missing identifier.
Projected projectNameUpdated(const VadedJSONValue& params) {
  std::optional<std::string> name;
  if (const auto* value = params.find("threadName"); value != nullptr && !value->isNull()) {
    if (value->ifString() == nullptr) return std::unexpected(ListChangeFailure::threadNameInvalid());
    name = *value->ifString();
  }
  auto threadID = readThreadIdentifier(params, kThreadNameUpdated);
  if (!threadID) return std::unexpected(std::move(threadID.error()));
  return ListChangeEvidence::nameUpdated(std::move(*threadID), std::move(name));
}

}  // namespace

ListChangeEvidence ListChangeEvidence::generationAvailable(AgentRuntimeGeneration generation) {
  return ListChangeEvidence(Case::generationAvailable, generation);
}

ListChangeEvidence ListChangeEvidence::generationUnavailable(std::optional<AgentRuntimeGeneration> ended) {
  return ListChangeEvidence(Case::generationUnavailable, ended);
}

ListChangeEvidence ListChangeEvidence::deliveryLag(std::optional<AgentRuntimeGeneration> current) {
  return ListChangeEvidence(Case::deliveryLag, current);
}

ListChangeEvidence ListChangeEvidence::started(ConversationHistoryStartedThreadProjection projection) {
  return ListChangeEvidence(Case::started, std::move(projection));
}

ListChangeEvidence ListChangeEvidence::statusChanged(ThreadID threadID, ConversationHistoryThreadStatus status) {
  return ListChangeEvidence(Case::statusChanged, StatusChanged{std::move(threadID), std::move(status)});
}

ListChangeEvidence ListChangeEvidence::nameUpdated(ThreadID threadID, std::optional<std::string> name) {
  return ListChangeEvidence(Case::nameUpdated, NameUpdated{std::move(threadID), std::move(name)});
}

ListChangeEvidence ListChangeEvidence::archived(ThreadID threadID) {
  return ListChangeEvidence(Case::archived, std::move(threadID));
}

ListChangeEvidence ListChangeEvidence::unarchived(ThreadID threadID) {
  return ListChangeEvidence(Case::unarchived, std::move(threadID));
}

ListChangeEvidence ListChangeEvidence::deleted(ThreadID threadID) {
  return ListChangeEvidence(Case::deleted, std::move(threadID));
}

Projected ListChangeEvidence::initFromNotification(std::string_view method,
                                                   const std::optional<VadedJSONValue>& params) {
  if (method == kThreadStarted) return projectStarted(params);

  const bool changesOneThread = method == kThreadStatusChanged || method == kThreadNameUpdated ||
                                method == kThreadArchived || method == kThreadUnarchived || method == kThreadDeleted;
  if (!changesOneThread) return std::nullopt;
  if (!params || params->ifObject() == nullptr)
    return std::unexpected(ListChangeFailure::paramsObjectMissing(std::string(method)));

  if (method == kThreadStatusChanged) return projectStatusChanged(*params);
  if (method == kThreadNameUpdated) return projectNameUpdated(*params);

  auto threadID = readThreadIdentifier(*params, method);
  if (!threadID) return std::unexpected(std::move(threadID.error()));
  if (method == kThreadArchived) return archived(std::move(*threadID));
  if (method == kThreadUnarchived) return unarchived(std::move(*threadID));
  return deleted(std::move(*threadID));
}

}  // namespace wayfern
