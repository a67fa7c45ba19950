// The event pump's loop: events taken from the client's queue in batches, handed to the bus one at a
// time, and the end of the stream.
#include "app/agent_runtime/bus/events/agent_runtime_event_pump.hpp"

#include <deque>
#include <iterator>
#include <utility>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

constexpr std::int64_t kEventBatchSize = 64;

}  // namespace

AgentRuntimeEventPump::AgentRuntimeEventPump(AgentRuntimeBusStrandBinding binding, AgentRuntimeEventPumpHost& host,
                                             std::shared_ptr<AgentRuntimeSupervisor> supervisor)
    : binding_(std::move(binding)), host_(host), supervisor_(std::move(supervisor)) {}

void AgentRuntimeEventPump::start(std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  task_.emplace(binding_.busStrand(), run(this, std::move(lifetime)));
}

boost::asio::awaitable<void> AgentRuntimeEventPump::stop() {
  binding_.requireBusStrand();
  if (auto task = std::exchange(task_, std::nullopt)) {
    task->cancel();
    co_await task->join();
  }
}

boost::asio::awaitable<void> AgentRuntimeEventPump::run(AgentRuntimeEventPump* pump, std::weak_ptr<void> lifetime) {
  // `pump` lives as long as its owner, kept alive while the pump runs.
  const auto alive = lifetime.lock();
  if (!alive) co_return;
  co_await pump->pump();
}

boost::asio::awaitable<void> AgentRuntimeEventPump::pump() {
  binding_.requireBusStrand();
  auto& sidecar = supervisor_->sidecar();
  // Events that piled up in the client's queue are taken together, so its reader is woken once per
  // batch rather than once per event; they are still handled one at a time, in order.
  std::deque<VadedClientEvent> taken;
  bool followsNotification = false;
  for (;;) {
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
      if (!host_.isStopping()) co_await host_.tearDownAfterEventStreamEnd(std::nullopt);
      co_return;
    }
    // Within a run of notifications the process is not asked again: it hands out the same queue
    // until that ends. After any other event it is, as for an event taken alone, which also gives
    // the work that event set off (a tool call's task, a reply) its turns before the next event.
    if (taken.empty() || !followsNotification) {
      const auto queue = co_await sidecar.eventQueue();
      if (!queue) {
        if (!host_.isStopping()) co_await host_.tearDownAfterEventStreamEnd(VadedClientFailure::notConnected());
        co_return;
      }
      if (taken.empty()) {
        auto next = co_await queue->nextBatch(kEventBatchSize);
        if (!next || !*next) {
          if (!host_.isStopping()) {
            // Named first: g++ 12 destroys a temporary of a conditional expression inside a co_await twice.
            auto failure = next ? std::nullopt : std::optional<VadedClientFailure>(next.error());
            co_await host_.tearDownAfterEventStreamEnd(std::move(failure));
          }
          co_return;
        }
        taken.assign(std::make_move_iterator((*next)->begin()), std::make_move_iterator((*next)->end()));
      }
    }
    // A stop took over while the event was on its way: it is dropped.
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
    auto event = std::move(taken.front());
    taken.pop_front();
    followsNotification = event.kind() == VadedClientEvent::Case::notification;
    co_await host_.handleClientEvent(std::move(event));
  }
}

}  // namespace wayfern
