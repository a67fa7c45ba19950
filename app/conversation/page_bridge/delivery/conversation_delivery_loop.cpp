#include "app/conversation/page_bridge/delivery/conversation_delivery_loop.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <utility>
#include <vector>

#include "app/conversation/page_bridge/bridge/conversation_delivery_loop_outcome.hpp"
#include "app/conversation/page_bridge/delivery/conversation_bus_calls.hpp"
#include "app/conversation/page_bridge/delivery/conversation_delivery_encoding.hpp"
#include "app/conversation/page_bridge/delivery/conversation_operation_failure_report.hpp"
#include "app/conversation/page_bridge/delivery/conversation_page_deliveries.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using Outcome = ConversationDeliveryLoopOutcome;
using HostPointer = std::shared_ptr<ConversationDeliveryLoopHost>;
using Channel = std::shared_ptr<AgentRuntimeDeliveryChannel>;
using Bus = ConversationBusReference;

constexpr std::string_view kOpenAndConsumeOperation =
    "openAndConsumeDelivery(generation:replacingDelivery:afterRuntimeReplacement:)";

// The item while it still shows the document the loop serves.
HostPointer currentHost(const ConversationDeliveryLoopHostReference& reference,
                        const ConversationDocumentGeneration& generation) {
  auto host = reference.lock();
  if (!host || host->generation() != generation) return nullptr;
  return host;
}

boost::asio::awaitable<bool> deliveryTaskCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

void clearChannelIfStillHeld(const ConversationDeliveryLoopHostReference& reference, const Channel& channel) {
  const auto host = reference.lock();
  if (!host) return;
  const auto held = host->deliveryChannel();
  if (held && held->id() == channel->id()) host->setDeliveryChannel(nullptr);
}

VadedJSONValue runtimeAvailabilityReport(const AgentRuntimeWorkAvailability& availability) {
  const bool failed = availability.kind() == AgentRuntimeWorkAvailability::Case::failed;
  return VadedJSONObject{{"type", "runtimeAvailability"}, {"status", failed ? "failed" : "starting"}};
}

boost::asio::awaitable<Outcome> consumeDelivery(ConversationDeliveryLoopHostReference reference, Channel channel,
                                                Bus bus, ConversationDocumentGeneration generation) {
  for (;;) {
    auto received = co_await channel->receive(kConversationDeliveryBatchLimit);
    if (!received) {
      using FailureCase = AgentRuntimeDeliveryChannelFailure::Case;
      const auto kind = received.error().kind();
      if (kind == FailureCase::overflow || kind == FailureCase::subscriptionInvalidated) co_return Outcome::overflow();
      co_return Outcome::failed(std::move(received.error()));
    }
    if (!*received) co_return Outcome::ended();
    auto host = currentHost(reference, generation);
    if (!host) {
      co_await closeDeliveryChannelOnBus(bus, channel, std::nullopt);
      co_return Outcome::documentChanged();
    }
    const auto& batch = **received;
    host->takeInDeliveries(batch);
    auto message = encodeDeliveryBatch(batch, host->threadID());
    const bool accepted = co_await deliverJSON(std::move(host), std::move(message), generation);
    if (!accepted) {
      co_await closeDeliveryChannelOnBus(bus, channel, std::nullopt);
      co_return Outcome::overflow();
    }
  }
}

boost::asio::awaitable<Outcome> establishDelivery(ConversationDeliveryLoopHostReference reference,
                                                  ConversationDocumentGeneration generation, Bus bus,
                                                  bool replacingDelivery, bool afterRuntimeReplacement) {
  auto host = currentHost(reference, generation);
  if (host) co_await host->cancelNativeObservationTasks();
  host = currentHost(reference, generation);
  const bool cancelled = co_await deliveryTaskCancelled();
  if (cancelled || !host) co_return Outcome::documentChanged();
  const auto threadID = host->threadID();
  host.reset();

  auto scope = threadID ? AgentRuntimeDeliveryScope::thread(*threadID) : AgentRuntimeDeliveryScope::runtime();
  auto opened = co_await openDeliveryChannelOnBus(bus, std::move(scope));
  if (!opened) co_return Outcome::openFailed(std::move(opened.error()));
  Channel channel = std::move(*opened);
  host = currentHost(reference, generation);
  if (!host) {
    co_await closeDeliveryChannelOnBus(bus, channel, std::nullopt);
    co_return Outcome::documentChanged();
  }
  host->setDeliveryChannel(channel);

  if (!co_await deliverNativeReset(host, generation, replacingDelivery, afterRuntimeReplacement)) {
    co_await closeDeliveryChannelOnBus(bus, channel, std::nullopt);
    clearChannelIfStillHeld(reference, channel);
    co_return Outcome::javaScriptUnavailable();
  }
  if (!co_await host->deliverModelCatalogState(generation)) {
    std::optional<AgentRuntimeDeliveryChannelFailure> overflow = AgentRuntimeDeliveryChannelFailure::overflow();
    co_await closeDeliveryChannelOnBus(bus, channel, std::move(overflow));
    clearChannelIfStillHeld(reference, channel);
    co_return Outcome::overflow();
  }
  host->startNativeObservations(generation);
  host.reset();

  auto outcome = co_await consumeDelivery(reference, channel, bus, generation);
  clearChannelIfStillHeld(reference, channel);
  co_return outcome;
}

boost::asio::awaitable<Outcome> awaitAvailableRuntime(ConversationDeliveryLoopHostReference reference,
                                                      ConversationDocumentGeneration generation, Bus bus,
                                                      bool replacingDelivery, bool afterRuntimeReplacement) {
  auto availability = co_await workAvailabilityUpdatesOnBus(bus);
  if (!availability) co_return Outcome::documentChanged();
  for (;;) {
    auto value = co_await availability->next();
    if (!value) co_return Outcome::documentChanged();
    const bool cancelled = co_await deliveryTaskCancelled();
    auto host = currentHost(reference, generation);
    if (cancelled || !host) co_return Outcome::documentChanged();
    if (value->kind() == AgentRuntimeWorkAvailability::Case::available) break;
    auto report = runtimeAvailabilityReport(*value);
    const bool accepted = co_await deliverJSON(std::move(host), std::move(report), generation);
    if (!accepted) {
      co_return Outcome::javaScriptUnavailable();
    }
  }
  // The bus forgets the observer once its stream is gone; establishing starts only after that.
  availability.reset();
  co_return co_await establishDelivery(std::move(reference), generation, std::move(bus), replacingDelivery,
                                       afterRuntimeReplacement);
}

// Waits before retry `attempt` (0, 1, 2); false when the wait was cancelled.
boost::asio::awaitable<bool> waitBeforeRetry(foundation::Clock& clock, int attempt) {
  try {
    co_await clock.sleepFor((attempt + 1) * kConversationDeliveryRetryStep);
  } catch (const boost::system::system_error& error) {
    if (error.code() != boost::asio::error::operation_aborted) throw;
    co_return false;
  }
  co_return true;
}

// After the page refused: false when the loop should stop (document gone, task cancelled, retries used
// up, which leaves the item's retry flag set); true after the delay of retry `attempt`.
boost::asio::awaitable<bool> waitForPageRetry(const ConversationDeliveryLoopHostReference& reference,
                                              const ConversationDocumentGeneration& generation, int attempt) {
  const bool cancelled = co_await deliveryTaskCancelled();
  auto current = currentHost(reference, generation);
  if (cancelled || !current) co_return false;
  if (attempt == kConversationDeliveryRetryLimit) {
    current->setDeliveryNeedsRetry(true);
    co_return false;
  }
  auto& clock = current->clock();
  current.reset();
  co_return co_await waitBeforeRetry(clock, attempt);
}

}  // namespace

boost::asio::awaitable<void> openAndConsumeDelivery(ConversationDeliveryLoopHostReference reference,
                                                    ConversationDocumentGeneration generation, bool replacingDelivery,
                                                    bool afterRuntimeReplacement) {
  // The loop checks cancellation itself after every wait, so that it can still close what it opened.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  auto host = currentHost(reference, generation);
  if (!host) co_return;
  host->setDeliveryNeedsRetry(false);
  // The loop keeps only a weak hold on the bus; the copy of the service ends here.
  Bus bus;
  std::optional<AgentRuntimeCompositionFailure> compositionFailure;
  {
    const auto runtime = host->runtime();
    bus = runtime.bus();
    if (const auto* failure = runtime.failure()) compositionFailure = *failure;
  }
  if (compositionFailure) {
    auto failure = ConversationWebItemFailure::runtimeUnavailable(std::move(*compositionFailure));
    co_await sendFailure(host, std::move(failure), std::nullopt, generation);
    co_return;
  }
  host.reset();

  int attempts = 0;
  bool firstPass = true;
  for (;;) {
    const bool cancelled = co_await deliveryTaskCancelled();
    if (cancelled || !currentHost(reference, generation)) co_return;
    const auto outcome = co_await awaitAvailableRuntime(reference, generation, bus,
                                                        // co_await-temporary: trivial
                                                        firstPass ? replacingDelivery : true, afterRuntimeReplacement);
    firstPass = false;
    const auto kind = outcome.kind();
    if (kind == Outcome::Case::openFailed) {
      if (outcome.openFailure()->kind() == AgentRuntimeBusFailure::Case::runtimeUnavailable) continue;
      auto current = currentHost(reference, generation);
      if (!current) co_return;
      auto failure = ConversationWebItemFailure::runtime(*outcome.openFailure());
      co_await sendFailure(std::move(current), std::move(failure), std::nullopt, generation);
      co_return;
    }
    if (kind == Outcome::Case::failed) {
      reportConversationOperationFailure(ConversationWebItemFailure::deliveryChannel(*outcome.channelFailure()),
                                         kOpenAndConsumeOperation);
      afterRuntimeReplacement = true;
      continue;
    }
    if (kind == Outcome::Case::overflow) {
      afterRuntimeReplacement = false;
      continue;
    }
    if (kind != Outcome::Case::javaScriptUnavailable) co_return;
    if (!co_await waitForPageRetry(reference, generation, attempts)) co_return;
    ++attempts;
  }
}

boost::asio::awaitable<void> beginDelivery(ConversationDeliveryLoopHostReference reference,
                                           std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                           ConversationBusReference bus,
                                           ConversationDocumentGeneration generation) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  const auto outcome = co_await consumeDelivery(reference, channel, bus, generation);
  clearChannelIfStillHeld(reference, channel);
  const bool cancelled = co_await deliveryTaskCancelled();
  if (cancelled || !currentHost(reference, generation)) co_return;
  if (outcome.kind() == Outcome::Case::overflow) {
    co_await openAndConsumeDelivery(std::move(reference), generation, true, false);
  } else if (outcome.kind() == Outcome::Case::failed) {
    co_await openAndConsumeDelivery(std::move(reference), generation, true, true);
  }
}

namespace {

// The delivery task's body: the loop, then the task forgets itself unless it was cancelled or serves
// a document that is gone.
boost::asio::awaitable<void> runScheduledDelivery(ConversationDeliveryLoopHostReference reference,
                                                  ConversationDocumentGeneration generation, bool replacingDelivery) {
  co_await openAndConsumeDelivery(reference, generation, replacingDelivery, false);
  const bool cancelled = co_await deliveryTaskCancelled();
  auto current = currentHost(reference, generation);
  if (current && !cancelled) current->deliveryTask().reset();
}

}  // namespace

void scheduleDelivery(const std::shared_ptr<ConversationDeliveryLoopHost>& host,
                      ConversationDocumentGeneration generation, bool replacingDelivery) {
  host->deliveryTask().emplace(host->mainExecutor(), runScheduledDelivery(host, generation, replacingDelivery));
}

void retryDelivery(const std::shared_ptr<ConversationDeliveryLoopHost>& host) {
  const auto generation = host->generation();
  if (!generation) return;
  if (!host->deliveryNeedsRetry() || host->deliveryTask() || host->deliveryChannel()) return;
  host->setDeliveryNeedsRetry(false);
  scheduleDelivery(host, *generation, true);
}

}  // namespace wayfern
