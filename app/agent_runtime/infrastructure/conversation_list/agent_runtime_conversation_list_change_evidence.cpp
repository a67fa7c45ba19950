#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_evidence.hpp"

#include "app/conversation/history_catalog/conversation_history_projection.hpp"

namespace wayfern {
namespace {

using Evidence = AgentRuntimeConversationListChangeEvidence;
using Failure = AgentRuntimeConversationListChangeProjectionFailure;
using Projected = std::expected<std::optional<Evidence>, Failure>;

constexpr std::string_view kThreadStarted = "thread/started";
constexpr std::string_view kThreadStatusChanged = "thread/status/changed";
constexpr std::string_view kThreadNameUpdated = "thread/name/updated";
constexpr std::string_view kThreadArchived = "thread/archived";
constexpr std::string_view kThreadUnarchived = "thread/unarchived";
constexpr std::string_view kThreadDeleted = "thread/deleted";

// "threadId" as given, untrimmed; only the empty text is refused as invalid, any non-text as missing.
std::expected<ThreadID, Failure> readThreadIdentifier(const VadedJSONValue& params, std::string_view method) {
  const auto* value = params.find("threadId");
  const auto* text = value == nullptr ? nullptr : value->ifString();
  if (text == nullptr) return std::unexpected(Failure::threadIdentifierMissing(std::string(method)));
  auto identifier = ThreadID::initValidatingAppServerValue(*text);
  if (!identifier) return std::unexpected(Failure::threadIdentifierInvalid(std::string(method), identifier.error()));
  return std::move(*identifier);
}

Projected projectStarted(const std::optional<VadedJSONValue>& params) {
  // Absent params are no object, just like a JSON null; the projection reports them as such.
  const VadedJSONValue absent;
  auto projection = ConversationHistoryStartedThreadProjection::init(params ? *params : absent);
  if (!projection) return std::unexpected(Failure::history(std::move(projection.error())));
  return Evidence::started(std::move(*projection));
}

Projected projectStatusChanged(const VadedJSONValue& params) {
  auto threadID = readThreadIdentifier(params, kThreadStatusChanged);
  if (!threadID) return std::unexpected(std::move(threadID.error()));
  auto status = ConversationHistoryProjection::projectStatus(params.find("status"), 0);
  if (!status) return std::unexpected(Failure::history(std::move(status.error())));
  return Evidence::statusChanged(std::move(*threadID), std::move(*status));
}

// The name is read before the thread identifier, so a bad name wins over a missing identifier.
Projected projectNameUpdated(const VadedJSONValue& params) {
  std::optional<std::string> name;
  if (const auto* value = params.find("threadName"); value != nullptr && !value->isNull()) {
    if (value->ifString() == nullptr) return std::unexpected(Failure::threadNameInvalid());
    name = *value->ifString();
  }
  auto threadID = readThreadIdentifier(params, kThreadNameUpdated);
  if (!threadID) return std::unexpected(std::move(threadID.error()));
  return Evidence::nameUpdated(std::move(*threadID), std::move(name));
}

}  // namespace

Evidence Evidence::generationAvailable(AgentRuntimeGeneration generation) {
  return Evidence(Case::generationAvailable, generation);
}

Evidence Evidence::generationUnavailable(std::optional<AgentRuntimeGeneration> ended) {
  return Evidence(Case::generationUnavailable, ended);
}

Evidence Evidence::deliveryLag(std::optional<AgentRuntimeGeneration> current) {
  return Evidence(Case::deliveryLag, current);
}

Evidence Evidence::started(ConversationHistoryStartedThreadProjection projection) {
  return Evidence(Case::started, std::move(projection));
}

Evidence Evidence::statusChanged(ThreadID threadID, ConversationHistoryThreadStatus status) {
  return Evidence(Case::statusChanged, StatusChanged{std::move(threadID), std::move(status)});
}

Evidence Evidence::nameUpdated(ThreadID threadID, std::optional<std::string> name) {
  return Evidence(Case::nameUpdated, NameUpdated{std::move(threadID), std::move(name)});
}

Evidence Evidence::archived(ThreadID threadID) { return Evidence(Case::archived, std::move(threadID)); }

Evidence Evidence::unarchived(ThreadID threadID) { return Evidence(Case::unarchived, std::move(threadID)); }

Evidence Evidence::deleted(ThreadID threadID) { return Evidence(Case::deleted, std::move(threadID)); }

Projected Evidence::initFromNotification(std::string_view method, const std::optional<VadedJSONValue>& params) {
  if (method == kThreadStarted) return projectStarted(params);

  const bool changesOneThread = method == kThreadStatusChanged || method == kThreadNameUpdated ||
                                method == kThreadArchived || method == kThreadUnarchived || method == kThreadDeleted;
  if (!changesOneThread) return std::nullopt;
  if (!params || params->ifObject() == nullptr) return std::unexpected(Failure::paramsObjectMissing(std::string(method)));

  if (method == kThreadStatusChanged) return projectStatusChanged(*params);
  if (method == kThreadNameUpdated) return projectNameUpdated(*params);

  auto threadID = readThreadIdentifier(*params, method);
  if (!threadID) return std::unexpected(std::move(threadID.error()));
  if (method == kThreadArchived) return archived(std::move(*threadID));
  if (method == kThreadUnarchived) return unarchived(std::move(*threadID));
  return deleted(std::move(*threadID));
}

}  // namespace wayfern
