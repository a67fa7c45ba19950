#pragma once
// The bounded queue from the client's reader to the one consumer of its events. When it is full the
// producer's thread waits, so the reader stops reading the app-server's output until the consumer takes
// an event: the back-pressure reaches the pipe. It ends once, with an optional failure; what it holds
// then is still delivered before the end is reported, and the end is reported from then on.
//
// One producer: a thread of its own (the client's reader), never one that runs the consumer. One
// consumer: a coroutine on any executor. Every operation is thread-safe.
#include <boost/asio/awaitable.hpp>
#include <boost/circular_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <vector>

#include "app/agent_runtime/client/vaded_client_event.hpp"
#include "app/agent_runtime/client/vaded_client_failure.hpp"
#include "foundation/concurrency/checked_condition_variable.hpp"
#include "foundation/concurrency/parked_waiter.hpp"

namespace wayfern {

class MacOSVadedClientEventQueue {
 public:
  // nullopt: the queue ended without a failure and holds nothing more.
  using NextResult = std::expected<std::optional<VadedClientEvent>, VadedClientFailure>;
  // nullopt: the queue ended without a failure and holds nothing more. Never an empty batch.
  using BatchResult = std::expected<std::optional<std::vector<VadedClientEvent>>, VadedClientFailure>;

  // `capacity` must be at least 1: a smaller one is a programming error and aborts. Room for the whole
  // capacity is reserved here, so sending never allocates buffer storage.
  explicit MacOSVadedClientEventQueue(std::int64_t capacity);
  MacOSVadedClientEventQueue(const MacOSVadedClientEventQueue&) = delete;
  MacOSVadedClientEventQueue& operator=(const MacOSVadedClientEventQueue&) = delete;

  std::int64_t capacity() const noexcept { return static_cast<std::int64_t>(buffered_.capacity()); }

  // Hands the event to a waiting consumer, or buffers it; while the buffer is full, blocks the calling
  // thread until the consumer takes an event. False when the queue has ended (before or while waiting):
  // the event is dropped. A second producer waiting at the same time is a programming error and aborts.
  bool send(VadedClientEvent event);

  // The oldest event; waits while there is none. After the end: the buffered events first, then
  // nullopt for an end without failure, or the end's failure, on every call. Fails with
  // eventConsumerAlreadyWaiting while another call waits, and with eventReceiveCancelled when the
  // waiting coroutine is cancelled (nothing buffered is lost; later calls carry on).
  boost::asio::awaitable<NextResult> next();
  // As next(), but up to `maximum` (at least 1) of the oldest events at once: whatever is buffered,
  // else the first to arrive. A consumer that keeps up takes one at a time; one that falls behind
  // takes a batch and wakes a waiting producer once for it rather than once per event.
  boost::asio::awaitable<BatchResult> nextBatch(std::int64_t maximum);

  // Ends the queue; only the first call counts. A waiting consumer gets the end at once and a waiting
  // producer gives up its event.
  void finish(std::optional<VadedClientFailure> failure);

  // Whether the producer is blocked on a full buffer: the reader is not reading meanwhile.
  bool isProducerWaiting() const;

 private:
  // The answer for the consumer without waiting, if there is one. Requires the lock.
  std::optional<NextResult> takeReadyLocked();
  // Requires the lock.
  void resumeCapacityWaiterLocked(bool roomMade);

  mutable std::mutex mutex_;
  // Storage for the whole capacity, allocated once.
  boost::circular_buffer<VadedClientEvent> buffered_;
  // The consumer waiting for an event, handed over past the buffer, or for the end.
  foundation::ParkedWaiter<VadedClientEvent> receiver_;
  bool isProducerWaiting_ = false;
  // What the waiting producer is woken with: true when room was made, false when the queue ended.
  std::optional<bool> capacityWakeUp_;
  foundation::CheckedConditionVariable capacityWaiter_;
  std::optional<VadedClientFailure> terminalFailure_;
  bool isFinished_ = false;
};

}  // namespace wayfern
