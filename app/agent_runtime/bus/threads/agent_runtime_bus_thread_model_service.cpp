// The model service each thread runs on, as the conversation model-service store records it: resolved
// for resumes and turns, worked out and recorded for threads from before the records, and handed on
// from a parent thread to its fork; and the VodiDUD service state a conversation shows, locked to it.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kMakerModelService = "corvane";
constexpr std::string_view kUnresolvedRecord = "unresolved";

AgentRuntimeBusFailure modelServiceRecordFailure(ConversationModelServiceFailure failure) {
  return AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::threadResume,
                                                AgentRuntimePayloadFailure::modelService(failure));
}

// The thread of a "thread/started" notification and the thread it was forked from, when both are
// named: {"thread": {"id", "parentThreadId" | "forkedFromId"}}.
std::optional<std::pair<ThreadID, ThreadID>> forkedThreadAndParent(const std::optional<VadedJSONValue>& params) {
  const auto* thread = params ? params->find("thread") : nullptr;
  const auto* threadObject = thread ? thread->ifObject() : nullptr;
  const auto* id = thread ? thread->findString("id") : nullptr;
  if (threadObject == nullptr || id == nullptr) return std::nullopt;
  const auto parentMember = threadObject->find("parentThreadId");
  const bool parentIsNull = parentMember != threadObject->end() && parentMember->second.isNull();
  const auto* parent = thread->findString(parentIsNull ? "forkedFromId" : "parentThreadId");
  if (parent == nullptr) return std::nullopt;
  auto child = ThreadID::initValidatingAppServerValue(*id);
  auto parentID = ThreadID::initValidatingAppServerValue(*parent);
  if (!child || !parentID) return std::nullopt;
  return std::pair{std::move(*child), std::move(*parentID)};
}

// "corvane" or "vodidud" as the thread's record names it; "unknown" when the record cannot be read.
boost::asio::awaitable<std::optional<std::string>> readRecordedModelService(
    std::shared_ptr<ConversationModelServiceStore> store, std::string threadID) {
  auto thread = ThreadID::initValidatingAppServerValue(threadID);
  if (!thread) co_return "unknown";
  const auto record = co_await store->load(std::move(*thread));
  if (!record) co_return "unknown";
  for (const auto service : {ModelService::corvane, ModelService::vodidud}) {
    if (*record && **record == rawValue(service)) co_return std::string(rawValue(service));
  }
  co_return std::nullopt;
}

}  // namespace

boost::asio::awaitable<AgentRuntimeBus::ModelServiceResult> AgentRuntimeBus::resolveThreadModelService(
    ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<ModelServiceResult> {
    co_return co_await self->resolveThreadModelServiceNow(threadID);
  });
}

boost::asio::awaitable<AgentRuntimeBus::ModelServiceResult> AgentRuntimeBus::turnModelService(ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<ModelServiceResult> {
    co_return co_await self->turnModelServiceNow(threadID);
  });
}

boost::asio::awaitable<VodiDUDServiceSnapshot> AgentRuntimeBus::applyThreadModelService(
    VodiDUDServiceSnapshot snapshot, std::optional<ThreadID> threadID) {
  return onStrand([self = shared_from_this(), snapshot = std::move(snapshot),
                   threadID = std::move(threadID)]() mutable -> boost::asio::awaitable<VodiDUDServiceSnapshot> {
    if (!threadID) co_return snapshot;
    const auto resolved = co_await self->resolveThreadModelServiceNow(*threadID);
    snapshot.conversationServiceLocked = true;
    if (resolved) {
      for (const auto service : {ModelService::corvane, ModelService::vodidud}) {
        if (*resolved != rawValue(service)) continue;
        snapshot.selectedService = service;
        snapshot.requestedService.reset();
        snapshot.routeSynchronized = self->observers_.acceptsWork();
        co_return snapshot;
      }
    }
    // "mixed" and the like name themselves; a record that cannot be read or written is unavailable.
    snapshot.conversationServiceIssue = resolved ? *resolved : std::string("recordUnavailable");
    snapshot.routeSynchronized = false;
    co_return snapshot;
  });
}

boost::asio::awaitable<AgentRuntimeBus::ModelServiceResult> AgentRuntimeBus::resolveThreadModelServiceNow(
    const ThreadID& threadID) {
  requireOwnStrand();
  if (!conversationModelServices_) co_return std::string(kMakerModelService);
  const auto store = conversationModelServices_;
  auto record = co_await store->load(threadID);
  if (!record) co_return std::unexpected(modelServiceRecordFailure(record.error()));
  if (*record && **record != kUnresolvedRecord) {
    // Confirmed on file: a record whose earlier write failed is written now, and a different name
    // recorded meanwhile is a conflict.
    if (auto saved = co_await store->save(**record, threadID, false); !saved) {
      co_return std::unexpected(modelServiceRecordFailure(saved.error()));
    }
    co_return std::move(**record);
  }
  auto inferred = co_await resolveLegacyModelService(threadID.rawValue());
  if (!inferred) co_return std::unexpected(std::move(inferred.error()));
  if (auto saved = co_await store->save(*inferred, threadID, true); !saved) {
    co_return std::unexpected(modelServiceRecordFailure(saved.error()));
  }
  co_return std::move(*inferred);
}

boost::asio::awaitable<AgentRuntimeBus::ModelServiceResult> AgentRuntimeBus::turnModelServiceNow(const ThreadID& threadID) {
  auto service = co_await resolveThreadModelServiceNow(threadID);
  if (!service) co_return service;
  if (*service == rawValue(ModelService::corvane) || *service == rawValue(ModelService::vodidud)) co_return service;
  co_return std::unexpected(AgentRuntimeBusFailure::invalidPayload(
      AgentRuntimeMethod::turnStart,
      AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::legacyServiceUnresolved)));
}

AgentRuntimeTurnTelemetry::RecordedModelService AgentRuntimeBus::recordedModelServiceReader(
    std::shared_ptr<ConversationModelServiceStore> store) {
  if (!store) return {};
  return [store = std::move(store)](std::string threadID) { return readRecordedModelService(store, std::move(threadID)); };
}

boost::asio::awaitable<std::optional<ModelService>> AgentRuntimeBus::threadModelService(const ThreadID& threadID) {
  if (!conversationModelServices_) co_return std::nullopt;
  const auto record = co_await conversationModelServices_->load(threadID);
  if (!record || !*record) co_return std::nullopt;
  for (const auto service : {ModelService::corvane, ModelService::vodidud}) {
    if (**record == rawValue(service)) co_return service;
  }
  co_return std::nullopt;
}

boost::asio::awaitable<void> AgentRuntimeBus::inheritForkedThreadModelService(const std::optional<VadedJSONValue>& params) {
  if (!conversationModelServices_) co_return;
  auto fork = forkedThreadAndParent(params);
  if (!fork) co_return;
  const auto store = conversationModelServices_;
  const auto parentRecord = co_await store->load(fork->second);
  if (!parentRecord || !*parentRecord) co_return;
  // A fork that already has a record of its own keeps it: the conflict is dropped.
  co_await store->save(**parentRecord, fork->first, false);
}

}  // namespace wayfern
