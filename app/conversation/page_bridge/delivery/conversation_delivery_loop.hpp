#pragma once
// The web item's delivery loop: for one document generation it waits until the agent runtime accepts
// work (telling the page "runtimeAvailability" meanwhile), opens the thread's delivery channel (the
// runtime's when the item has no thread), announces it with "nativeReady", sends the model-catalog
// state, then hands the channel's deliveries to the page in batches of up to 64, each after the page
// accepted the previous one. It re-opens at once after an overflow, a page out of step or a runtime
// that went away; a page that refuses the availability report or "nativeReady" is retried after 0.5,
// 1.0 and 1.5 s, then the loop stops with `deliveryNeedsRetry` set.
//
// Every function holds the item weakly between its steps and stops once the item is gone, its
// generation is no longer the one served, or its task was cancelled. It holds the bus weakly and
// calls it on the bus's own executor (conversation_bus_calls.hpp).
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/conversation/page_bridge/delivery/conversation_bus_calls.hpp"
#include "app/conversation/page_bridge/delivery/conversation_delivery_loop_host.hpp"

namespace wayfern {

using ConversationDeliveryLoopHostReference = std::weak_ptr<ConversationDeliveryLoopHost>;

inline constexpr std::int64_t kConversationDeliveryBatchLimit = 64;
inline constexpr int kConversationDeliveryRetryLimit = 3;
inline constexpr std::chrono::milliseconds kConversationDeliveryRetryStep{500};

boost::asio::awaitable<void> openAndConsumeDelivery(ConversationDeliveryLoopHostReference host,
                                                    ConversationDocumentGeneration generation, bool replacingDelivery,
                                                    bool afterRuntimeReplacement);
// Consumes a channel opened elsewhere (a first message's scope transition), then re-opens as the
// channel's end asks.
boost::asio::awaitable<void> beginDelivery(ConversationDeliveryLoopHostReference host,
                                           std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                           ConversationBusReference bus,
                                           ConversationDocumentGeneration generation);
// Starts the item's delivery task for `generation`: the loop, after which the task field is cleared
// when the generation is still current and the task was not cancelled.
void scheduleDelivery(const std::shared_ptr<ConversationDeliveryLoopHost>& host,
                      ConversationDocumentGeneration generation, bool replacingDelivery);
// The user's retry: a new loop when the last one stopped for want of page answers and none runs.
void retryDelivery(const std::shared_ptr<ConversationDeliveryLoopHost>& host);

}  // namespace wayfern
