#include "app/agent_tools/extensions/memory/agent_memory_settings_handle.hpp"

#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_receive_loop.hpp"
#include "app/agent_tools/extensions/memory/agent_memory_settings_response_parser.hpp"
#include "app/agent_tools/extensions/runtime_requests/agent_extension_runtime_request.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using MemorySettingsFailure = AgentMemorySettingsFailure;
using SnapshotResult = std::expected<AgentMemorySettingsSnapshot, AgentMemorySettingsFailure>;

constexpr std::string_view kMutateOperation = "mutate(operation:key:wireValue:expectedEffectiveValue:effectiveValue:)";

// The batch of one edit the write sends, with the file and version the snapshot read.
VadedJSONValue configWriteParams(const AgentMemorySettingsSnapshot& start, AgentMemorySettingsKey key, bool wireValue) {
  VadedJSONObject edit{{"keyPath", VadedJSONValue(memorySettingsKeyPath(key))},
                       {"mergeStrategy", VadedJSONValue("replace")},
                       {"value", VadedJSONValue(wireValue)}};
  return VadedJSONObject{{"edits", VadedJSONArray{VadedJSONValue(std::move(edit))}},
                         {"expectedVersion", VadedJSONValue(start.expectedVersion)},
                         {"filePath", VadedJSONValue(start.userConfigFilePath)},
                         {"reloadUserConfig", VadedJSONValue(true)}};
}

boost::asio::awaitable<void> refreshLater(std::weak_ptr<AgentMemorySettingsHandle> weakHandle) {
  if (auto handle = weakHandle.lock()) co_await handle->refresh();
}

}  // namespace

std::shared_ptr<AgentMemorySettingsHandle> AgentMemorySettingsHandle::create(Dependencies dependencies) {
  return std::make_shared<AgentMemorySettingsHandle>(std::move(dependencies));
}

AgentMemorySettingsHandle::AgentMemorySettingsHandle(Dependencies dependencies)
    : mainExecutor_(std::move(dependencies.mainExecutor)),
      runtime_(std::move(dependencies.runtime)),
      vadedHomeURL_(std::move(dependencies.vadedHomeURL)),
      clock_(dependencies.clock),
      reportFailure_(std::move(dependencies.reportFailure)),
      instructions_({.blocking = dependencies.blocking,
                     .vadedHomeURL = vadedHomeURL_,
                     .reportFailure = std::move(dependencies.reportInstructionsFailure)}) {}

AgentRuntimeBusDeadline AgentMemorySettingsHandle::deadline() const { return clock_->continuousNow() + kRequestTimeout; }

void AgentMemorySettingsHandle::report(const AgentMemorySettingsFailure& failure, std::string_view operation) const {
  if (failure.kind() == MemorySettingsFailure::Case::mutationUnavailable ||
      failure.kind() == MemorySettingsFailure::Case::delivery) {
    return;
  }
  if (reportFailure_) reportFailure_(failure, operation);
}

boost::asio::awaitable<AgentMemorySettingsHandle::Connected> AgentMemorySettingsHandle::ensureDeliverySubscription() {
  if (const auto* failure = runtime_.failure()) co_return std::unexpected(MemorySettingsFailure::runtimeUnavailable(*failure));
  auto bus = busInterfaceOf<AgentRuntimeBusRequests>(runtime_.bus());
  if (!bus) co_return std::unexpected(MemorySettingsFailure::runtime(AgentRuntimeBusFailure::runtimeUnavailable()));
  auto& subscription = *deliverySubscription_;
  if (subscription.channel) co_return Connection{bus, subscription.channel->id()};
  auto opened = co_await bus->openDeliveryChannel();
  if (!opened) co_return std::unexpected(MemorySettingsFailure::runtime(std::move(opened).error()));
  if (subscription.channel) {
    // Another step opened one meanwhile: the handle keeps one channel and gives this one back.
    co_await bus->closeDeliveryChannel((*opened)->id(), std::nullopt);
    co_return Connection{bus, subscription.channel->id()};
  }
  subscription.channel = *opened;
  // Nothing the runtime sends this channel concerns the settings: every delivery is dropped, and only
  // the channel's failure is told.
  auto onFailure = [weak = weak_from_this()](AgentRuntimeDeliveryChannelFailure failure) {
    if (const auto handle = weak.lock()) handle->handleDeliveryFailure(MemorySettingsFailure::delivery(failure));
  };
  auto close = [bus](AgentRuntimeDeliveryChannelID channelID) { return bus->closeDeliveryChannel(channelID, std::nullopt); };
  subscription.task.reset();
  subscription.task = startMainThreadDeliveryReceiveLoop(mainExecutor_, subscription.channel, {},
                                                         std::weak_ptr(deliverySubscription_), std::move(onFailure),
                                                         std::move(close));
  co_return Connection{bus, subscription.channel->id()};
}

void AgentMemorySettingsHandle::handleDeliveryFailure(const AgentMemorySettingsFailure& failure) {
  observers_.assign(phase_, AgentMemorySettingsPhase::failed(failure));
  observers_.assign(operationFailure_, std::optional(failure));
}

boost::asio::awaitable<SnapshotResult> AgentMemorySettingsHandle::readSnapshot(const Connection& connection) {
  if (!vadedHomeURL_) co_return std::unexpected(MemorySettingsFailure::vadedHomeUnavailable());
  const std::string expectedFile = (*vadedHomeURL_ / "config.toml").string();
  auto answer = co_await connection.bus->readConfig(connection.channelID, deadline());
  if (!answer) co_return std::unexpected(MemorySettingsFailure::runtime(std::move(answer).error()));
  co_return parseMemorySettingsSnapshot(*answer, expectedFile);
}

boost::asio::awaitable<SnapshotResult> AgentMemorySettingsHandle::fetchSnapshot() {
  auto connected = co_await ensureDeliverySubscription();
  if (!connected) co_return std::unexpected(std::move(connected).error());
  co_return co_await readSnapshot(*connected);
}

boost::asio::awaitable<void> AgentMemorySettingsHandle::refresh() {
  if (refresh_ != Refresh::none || pendingOperation_) {
    refresh_ = Refresh::owed;
    co_return;
  }
  const auto kept = shared_from_this();
  const bool hadSnapshot = snapshot_.has_value();
  refresh_ = Refresh::running;
  observers_.assign(phase_, AgentMemorySettingsPhase::loading());
  observers_.assign(operationFailure_, std::optional<AgentMemorySettingsFailure>());
  auto fetched = co_await fetchSnapshot();
  if (fetched) {
    observers_.assign(snapshot_, std::optional(std::move(*fetched)));
    observers_.assign(phase_, AgentMemorySettingsPhase::ready());
  } else {
    report(fetched.error(), "refresh()");
    observers_.assign(phase_, AgentMemorySettingsPhase::failed(fetched.error()));
    if (hadSnapshot) observers_.assign(operationFailure_, std::optional(fetched.error()));
  }
  startRequestedRefresh();
}

void AgentMemorySettingsHandle::startRequestedRefresh() {
  if (std::exchange(refresh_, Refresh::none) != Refresh::owed) return;
  foundation::spawnTask(mainExecutor_, refreshLater(weak_from_this()), "memory settings refresh");
}

void AgentMemorySettingsHandle::finishOperation() {
  observers_.assign(pendingOperation_, std::optional<AgentMemorySettingsOperation>());
  startRequestedRefresh();
}

boost::asio::awaitable<void> AgentMemorySettingsHandle::mutate(AgentMemorySettingsOperation operation,
                                                               AgentMemorySettingsKey key, bool wireValue,
                                                               bool expectedEffectiveValue, EffectiveValue effectiveValue) {
  if (pendingOperation_ || !snapshot_ || phase_.kind != AgentMemorySettingsPhase::Kind::ready) {
    observers_.assign(operationFailure_, std::optional(MemorySettingsFailure::mutationUnavailable()));
    co_return;
  }
  const auto kept = shared_from_this();
  observers_.assign(pendingOperation_, std::optional(operation));
  observers_.assign(operationFailure_, std::optional<AgentMemorySettingsFailure>());
  const AgentMemorySettingsSnapshot start = *snapshot_;
  auto outcome = co_await writeAndVerify(start, key, wireValue, expectedEffectiveValue, effectiveValue);
  if (!outcome) {
    report(outcome.error(), kMutateOperation);
    co_await recoverSnapshot();
    observers_.assign(operationFailure_, std::optional(outcome.error()));
  }
  finishOperation();
}

boost::asio::awaitable<std::expected<void, AgentMemorySettingsFailure>> AgentMemorySettingsHandle::writeAndVerify(
    const AgentMemorySettingsSnapshot& start, AgentMemorySettingsKey key, bool wireValue, bool expectedEffectiveValue,
    EffectiveValue effectiveValue) {
  auto connected = co_await ensureDeliverySubscription();
  if (!connected) co_return std::unexpected(std::move(connected).error());
  // Named, not a temporary: g++ 12 mishandles temporaries that a co_await expression holds by reference.
  const AgentExtensionRequestTarget target{connected->bus, connected->channelID, std::nullopt};
  auto writing = sendRuntimeRequest(target, AgentRuntimeMethod::configBatchWrite, configWriteParams(start, key, wireValue),
                                    deadline());
  auto answer = co_await std::move(writing);
  if (!answer) co_return std::unexpected(MemorySettingsFailure::runtime(std::move(answer).error()));
  const auto overridden = parseMemoryConfigWriteStatus(*answer, start.userConfigFilePath);
  if (!overridden) co_return std::unexpected(overridden.error());
  auto reread = co_await readSnapshot(*connected);
  if (!reread) co_return std::unexpected(std::move(reread).error());
  const bool effective = effectiveValue(*reread);
  observers_.assign(snapshot_, std::optional(std::move(*reread)));
  observers_.assign(phase_, AgentMemorySettingsPhase::ready());
  if (*overridden) co_return std::unexpected(MemorySettingsFailure::writeOverridden());
  if (effective != expectedEffectiveValue) co_return std::unexpected(MemorySettingsFailure::effectiveValueMismatch());
  co_return std::expected<void, AgentMemorySettingsFailure>();
}

boost::asio::awaitable<void> AgentMemorySettingsHandle::recoverSnapshot() {
  auto fetched = co_await fetchSnapshot();
  if (fetched) {
    observers_.assign(snapshot_, std::optional(std::move(*fetched)));
    observers_.assign(phase_, AgentMemorySettingsPhase::ready());
    co_return;
  }
  report(fetched.error(), "recoverSnapshot()");
  observers_.assign(phase_, AgentMemorySettingsPhase::failed(fetched.error()));
}

boost::asio::awaitable<void> AgentMemorySettingsHandle::setMemoriesEnabled(bool enabled) {
  return mutate(AgentMemorySettingsOperation::enabled, AgentMemorySettingsKey::memories, enabled, enabled,
                [](const AgentMemorySettingsSnapshot& snapshot) { return snapshot.isEnabled; });
}

boost::asio::awaitable<void> AgentMemorySettingsHandle::setAllowsExternalContext(bool allowed) {
  return mutate(AgentMemorySettingsOperation::externalContext, AgentMemorySettingsKey::disableOnExternalContext, !allowed,
                allowed, [](const AgentMemorySettingsSnapshot& snapshot) { return snapshot.allowsExternalContext; });
}

boost::asio::awaitable<void> AgentMemorySettingsHandle::resetMemories() {
  if (pendingOperation_ || !snapshot_ || phase_.kind != AgentMemorySettingsPhase::Kind::ready) {
    observers_.assign(operationFailure_, std::optional(MemorySettingsFailure::mutationUnavailable()));
    co_return;
  }
  const auto kept = shared_from_this();
  observers_.assign(pendingOperation_, std::optional(AgentMemorySettingsOperation::reset));
  const auto previousFailure = resetFailure_;
  std::expected<void, AgentMemorySettingsFailure> outcome;
  auto connected = co_await ensureDeliverySubscription();
  if (!connected) {
    outcome = std::unexpected(std::move(connected).error());
  } else {
    const AgentExtensionRequestTarget target{connected->bus, connected->channelID, std::nullopt};
    auto resetting = sendRuntimeRequest(target, AgentRuntimeMethod::memoryReset, VadedJSONObject{}, deadline());
    auto answer = co_await std::move(resetting);
    if (!answer) {
      outcome = std::unexpected(MemorySettingsFailure::runtime(std::move(answer).error()));
    } else if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
      outcome = std::unexpected(MemorySettingsFailure::responseInvalid(MemorySettingsFailure::kReset));
    }
  }
  if (outcome) {
    observers_.assign(didResetMemories_, true);
    observers_.assign(resetFailure_, std::optional<AgentMemorySettingsFailure>());
  } else {
    report(outcome.error(), "resetMemories()");
    // A reset that may have taken effect stays visible until one succeeds.
    if (!previousFailure || !previousFailure->isResetFailure()) {
      observers_.assign(resetFailure_, std::optional(outcome.error()));
    }
  }
  finishOperation();
}

}  // namespace wayfern
