// The model service of a thread created before the per-conversation records existed, worked out from
// what the application recorded about the thread's earlier turns, paging through them oldest first.
#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {
namespace {

constexpr auto kTurnsPageTimeout = std::chrono::seconds(30);
constexpr std::int64_t kTurnsPageSize = 100;
constexpr std::string_view kMixedModelServices = "mixed";

bool isKnownModelService(std::string_view service) { return service == "corvane" || service == "vodidud"; }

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

}  // namespace

boost::asio::awaitable<std::expected<std::string, AgentRuntimeBusFailure>> AgentRuntimeBus::resolveLegacyModelService(
    std::string threadID) {
  using Result = std::expected<std::string, AgentRuntimeBusFailure>;
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<Result> {
    std::optional<std::string> evidence;
    if (self->turnTelemetry_.store()) {
      const auto services = self->turnTelemetry_.store()->modelServices(threadID);
      if (services.size() > 1) co_return std::string(kMixedModelServices);
      if (services.size() == 1) evidence = services.front();
    }
    if (!self->modelServices_) co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    auto channel = co_await self->openDeliveryChannel();
    if (!channel) co_return std::unexpected(std::move(channel.error()));
    auto service = co_await self->legacyModelServiceFromTurns(threadID, (*channel)->id(), std::move(evidence));
    co_await self->closeDeliveryChannel((*channel)->id(), std::nullopt);
    co_return service;
  });
}

boost::asio::awaitable<std::expected<std::string, AgentRuntimeBusFailure>> AgentRuntimeBus::legacyModelServiceFromTurns(
    std::string threadID, AgentRuntimeDeliveryChannelID responseChannelID, std::optional<std::string> evidence) {
  // Named, not built inside the co_await: g++ 12 destroys such a temporary twice.
  std::optional<ThreadID> thread;
  if (auto valid = ThreadID::initValidatingAppServerValue(threadID)) thread = std::move(*valid);
  VadedJSONValue cursor = nullptr;
  for (;;) {
    const auto generation = runtimeGeneration_;
    VadedJSONValue params(VadedJSONObject{{"threadId", threadID},
                                          {"cursor", cursor},
                                          {"limit", kTurnsPageSize},
                                          {"sortDirection", "asc"},
                                          {"itemsView", "notLoaded"}});
    auto page = co_await sendCommand(AgentRuntimeMethod::threadTurnsList, std::move(params), responseChannelID,
                                     thread,
                                     clock_.continuousNow() + kTurnsPageTimeout, std::nullopt);
    if (!page) co_return std::unexpected(std::move(page.error()));
    if (runtimeGeneration_ != generation) co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    const auto* object = page->ifObject();
    const auto* data = page->find("data");
    if (object == nullptr || object->empty() || data == nullptr || data->ifArray() == nullptr) {
      co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    }
    const auto turnIDs = legacyPageTurnIDs(*data->ifArray());
    if (!turnIDs) co_return std::unexpected(legacyTurnsPageFailure());
    for (const auto& turnID : *turnIDs) {
      if (!turnTelemetry_.store()) break;
      const auto attributes = turnTelemetry_.store()->attributes(turnID);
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
  const auto route = co_await modelServices_->restoredRouteState();
  if (!route.routeSynchronized) {
    co_return std::unexpected(AgentRuntimeBusFailure::invalidPayload(
        AgentRuntimeMethod::threadResume,
        AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::persistenceUnavailable)));
  }
  co_return std::string(rawValue(route.selectedService));
}

}  // namespace wayfern
