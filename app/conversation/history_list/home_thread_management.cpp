#include "app/conversation/history_list/home_thread_management.hpp"

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"

namespace wayfern {

namespace {

AgentRuntimeMethod methodOf(HomeThreadManagementOperation operation) {
  return operation == HomeThreadManagementOperation::archive ? AgentRuntimeMethod::threadArchive
                                                             : AgentRuntimeMethod::threadUnarchive;
}

}  // namespace

HomeThreadManagementFailure HomeThreadManagementFailure::runtimeUnavailable(
    std::optional<AgentRuntimeCompositionFailure> failure) {
  HomeThreadManagementFailure result(Case::runtimeUnavailable);
  result.compositionFailure_ = std::move(failure);
  return result;
}

HomeThreadManagementFailure HomeThreadManagementFailure::runtime(HomeThreadManagementOperation operation,
                                                                 AgentRuntimeBusFailure failure) {
  HomeThreadManagementFailure result(Case::runtime);
  result.operation_ = operation;
  result.busFailure_ = std::move(failure);
  return result;
}

std::string HomeThreadManagementFailure::code() const {
  switch (kind_) {
    case Case::runtimeUnavailable:
      return "runtimeUnavailable";
    case Case::runtime:
      return (*operation_ == HomeThreadManagementOperation::archive ? "threadArchive." : "threadUnarchive.") +
             busFailure_->diagnosticCode();
    case Case::activeThreadCannotBeArchived:
      return "activeThreadCannotBeArchived";
    case Case::selectionStale:
      return "selectionStale";
  }
  return "unknown";
}

bool HomeThreadManagementFailure::requestMayHaveExecuted() const {
  return busFailure_ && busFailure_->requestMayHaveExecuted();
}

boost::asio::awaitable<std::expected<void, HomeThreadManagementFailure>> HomeThreadManagementService::perform(
    HomeThreadManagementOperation operation, ThreadID threadID) const {
  const auto bus = runtime_ ? busInterfaceOf<AgentRuntimeBusRequests>(runtime_->bus()) : nullptr;
  if (!bus) {
    std::optional<AgentRuntimeCompositionFailure> failure;
    if (runtime_ && runtime_->failure()) failure = *runtime_->failure();
    co_return std::unexpected(HomeThreadManagementFailure::runtimeUnavailable(std::move(failure)));
  }
  auto channel = co_await bus->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::runtime());
  if (!channel) co_return std::unexpected(HomeThreadManagementFailure::runtime(operation, std::move(channel).error()));
  const auto channelID = (*channel)->id();
  VadedJSONObject params{{"threadId", threadID.rawValue()}};
  auto result = co_await bus->sendCommand(methodOf(operation), VadedJSONValue(std::move(params)), channelID,
                                          std::move(threadID), clock_->continuousNow() + kRequestTimeout,
                                          std::nullopt);
  co_await bus->closeDeliveryChannel(channelID, std::nullopt);
  if (!result) co_return std::unexpected(HomeThreadManagementFailure::runtime(operation, std::move(result).error()));
  co_return std::expected<void, HomeThreadManagementFailure>{};
}

}  // namespace wayfern
