#include "app/agent_runtime/bus/threads/agent_runtime_thread_model_services.hpp"

#include <chrono>
#include <utility>
#include <vector>

#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kMakerModelService = "corvane";
constexpr std::string_view kUnresolvedRecord = "unresolved";
constexpr std::string_view kMixedModelServices = "mixed";
constexpr auto kTurnsPageTimeout = std::chrono::seconds(30);
constexpr std::int64_t kTurnsPageSize = 100;

bool isKnownModelService(std::string_view service) { return service == "corvane" || service == "vodidud"; }

AgentRuntimeBusFailure modelServiceRecordFailure(ConversationModelServiceFailure failure) {
  return AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::threadResume,
                                                AgentRuntimePayloadFailure::modelService(failure));
}

AgentRuntimeBusFailure legacyTurnsPageFailure() {
  return AgentRuntimeBusFailure::invalidPayload(
      AgentRuntimeMethod::threadTurnsList, AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::invalidRecord));
}

// The turn ids of one page, when every turn is a non-empty object with a non-empty text id.
std::optional<std::vector<std::string>> legacyPageTurnIDs(const VadedJSONArray& turns) {
  std::vector<std::string> ids;
  for (const auto& turn : turns) {
    const auto* object = turn.ifObject();
    const auto* id = turn.findString("id");
    if (object == nullptr || object->empty() || id == nullptr || id->empty()) return std::nullopt;
    ids.push_back(*id);
  }
  return ids;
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

AgentRuntimeThreadModelServices::AgentRuntimeThreadModelServices(
    AgentRuntimeBusStrandBinding binding, AgentRuntimeOwnRequestHost& host, foundation::Clock& clock,
    std::shared_ptr<ConversationModelServiceStore> records, std::shared_ptr<VodiDUDModelService> routes,
    std::shared_ptr<CorvaneTalvoTurnTelemetryStore> turnTelemetry)
    : binding_(std::move(binding)),
      host_(host),
      clock_(clock),
      records_(std::move(records)),
      routes_(std::move(routes)),
      turnTelemetry_(std::move(turnTelemetry)) {}

AgentRuntimeTurnTelemetry::RecordedModelService AgentRuntimeThreadModelServices::recordedModelServiceReader(
    std::shared_ptr<ConversationModelServiceStore> records) {
  if (!records) return {};
  return [records = std::move(records)](std::string threadID) {
    return readRecordedModelService(records, std::move(threadID));
  };
}

boost::asio::awaitable<AgentRuntimeThreadModelServices::Result> AgentRuntimeThreadModelServices::resolve(
    const ThreadID& threadID) {
  binding_.requireBusStrand();
  if (!records_) co_return std::string(kMakerModelService);
  const auto store = records_;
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
  auto inferred = co_await resolveLegacy(threadID);
  if (!inferred) co_return std::unexpected(std::move(inferred.error()));
  if (auto saved = co_await store->save(*inferred, threadID, true); !saved) {
    co_return std::unexpected(modelServiceRecordFailure(saved.error()));
  }
  co_return std::move(*inferred);
}

boost::asio::awaitable<AgentRuntimeThreadModelServices::Result> AgentRuntimeThreadModelServices::forTurn(
    const ThreadID& threadID) {
  auto service = co_await resolve(threadID);
  if (!service) co_return service;
  if (isKnownModelService(*service)) co_return service;
  co_return std::unexpected(AgentRuntimeBusFailure::invalidPayload(
      AgentRuntimeMethod::turnStart,
      AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::legacyServiceUnresolved)));
}

boost::asio::awaitable<std::optional<ModelService>> AgentRuntimeThreadModelServices::recorded(const ThreadID& threadID) {
  binding_.requireBusStrand();
  if (!records_) co_return std::nullopt;
  const auto record = co_await records_->load(threadID);
  if (!record || !*record) co_return std::nullopt;
  for (const auto service : {ModelService::corvane, ModelService::vodidud}) {
    if (**record == rawValue(service)) co_return service;
  }
  co_return std::nullopt;
}

boost::asio::awaitable<AgentRuntimeThreadModelServices::Result> AgentRuntimeThreadModelServices::resolveLegacy(
    const ThreadID& threadID) {
  binding_.requireBusStrand();
  std::optional<std::string> evidence;
  if (turnTelemetry_) {
    const auto services = turnTelemetry_->modelServices(threadID.rawValue());
    if (services.size() > 1) co_return std::string(kMixedModelServices);
    if (services.size() == 1) evidence = services.front();
  }
  if (!routes_) co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  auto channel = host_.registerRuntimeChannel();
  if (!channel) co_return std::unexpected(std::move(channel.error()));
  const auto channelID = (*channel)->id();
  auto service = co_await legacyFromTurns(threadID, channelID, std::move(evidence));
  co_await host_.closeOwnChannel(channelID);
  co_return service;
}

boost::asio::awaitable<AgentRuntimeThreadModelServices::Result> AgentRuntimeThreadModelServices::legacyFromTurns(
    const ThreadID& threadID, AgentRuntimeDeliveryChannelID responseChannelID, std::optional<std::string> evidence) {
  // Named, not built inside the co_await: g++ 12 destroys such a temporary twice.
  const std::optional<ThreadID> thread = threadID;
  VadedJSONValue cursor = nullptr;
  for (;;) {
    const auto generation = host_.runningGeneration();
    VadedJSONValue params(VadedJSONObject{{"threadId", threadID.rawValue()},
                                          {"cursor", cursor},
                                          {"limit", kTurnsPageSize},
                                          {"sortDirection", "asc"},
                                          {"itemsView", "notLoaded"}});
    auto page = co_await host_.sendOwnCommand(AgentRuntimeMethod::threadTurnsList, std::move(params), responseChannelID,
                                              thread, clock_.continuousNow() + kTurnsPageTimeout, std::nullopt);
    if (!page) co_return std::unexpected(std::move(page.error()));
    if (host_.runningGeneration() != generation) co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    const auto* object = page->ifObject();
    const auto* data = page->find("data");
    if (object == nullptr || object->empty() || data == nullptr || data->ifArray() == nullptr) {
      co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    }
    const auto turnIDs = legacyPageTurnIDs(*data->ifArray());
    if (!turnIDs) co_return std::unexpected(legacyTurnsPageFailure());
    for (const auto& turnID : *turnIDs) {
      if (!turnTelemetry_) break;
      const auto attributes = turnTelemetry_->attributes(turnID);
      const auto service = attributes.find("model_service");
      if (service == attributes.end() || !isKnownModelService(service->second)) continue;
      if (!evidence) evidence = service->second;
      if (*evidence != service->second) co_return std::string(kMixedModelServices);
    }
    const auto* next = page->find("nextCursor");
    if (next == nullptr) co_return std::unexpected(legacyTurnsPageFailure());
    if (next->isNull()) break;
    // A repeated cursor would page forever.
    if (next->ifString() == nullptr || next->ifString()->empty() || *next == cursor) {
      co_return std::unexpected(legacyTurnsPageFailure());
    }
    cursor = *next;
  }
  if (evidence) co_return *evidence;
  co_return co_await selectedRouteService(AgentRuntimeMethod::threadResume);
}

boost::asio::awaitable<AgentRuntimeThreadModelServices::Result> AgentRuntimeThreadModelServices::forNewThread(
    AgentRuntimeMethod method) {
  binding_.requireBusStrand();
  // The runtime's own default for every thread, used while there is no VodiDUD model service.
  if (!routes_) co_return std::string(kMakerModelService);
  co_return co_await selectedRouteService(method);
}

boost::asio::awaitable<AgentRuntimeThreadModelServices::Result> AgentRuntimeThreadModelServices::selectedRouteService(
    AgentRuntimeMethod method) {
  // Waits for a route restore under way: the thread runs on the route the user selected.
  const auto route = co_await routes_->restoredRouteState();
  if (!route.routeSynchronized) {
    co_return std::unexpected(AgentRuntimeBusFailure::invalidPayload(
        method, AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::persistenceUnavailable)));
  }
  co_return std::string(rawValue(route.selectedService));
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeThreadModelServices::recordStarted(
    AgentRuntimeThreadStartReceipt receipt, std::string service) {
  binding_.requireBusStrand();
  const auto store = records_;
  if (!store) co_return std::expected<void, AgentRuntimeBusFailure>{};
  if (auto saved = co_await store->save(service, receipt.threadID, false); !saved) {
    co_return std::unexpected(AgentRuntimeBusFailure::modelServicePersistenceAfterThreadCreated(
        AgentRuntimeMethod::threadStart, std::move(receipt), std::move(service), saved.error()));
  }
  co_return std::expected<void, AgentRuntimeBusFailure>{};
}

boost::asio::awaitable<void> AgentRuntimeThreadModelServices::inheritForFork(const std::optional<VadedJSONValue>& params) {
  binding_.requireBusStrand();
  if (!records_) co_return;
  auto fork = forkedThreadAndParent(params);
  if (!fork) co_return;
  const auto store = records_;
  const auto parentRecord = co_await store->load(fork->second);
  if (!parentRecord || !*parentRecord) co_return;
  // A fork that already has a record of its own keeps it: the conflict is dropped.
  co_await store->save(**parentRecord, fork->first, false);
}

boost::asio::awaitable<void> AgentRuntimeThreadModelServices::forget(ThreadID threadID) {
  binding_.requireBusStrand();
  if (const auto store = records_) (void)co_await store->removeRecord(std::move(threadID));
}

boost::asio::awaitable<void> AgentRuntimeThreadModelServices::reportRejectedCredential(foundation::Uuid revision) {
  if (routes_) co_await routes_->handleAuthenticationRejection(revision);
}

}  // namespace wayfern
