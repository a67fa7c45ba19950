#pragma once
// What the client and its reader thread share: the wake-up descriptor that stops the reader without
// touching the pipe, the hand-off of an inbound answer that the reader has the client resolve on its
// strand, and the reader's end, which the pipe's owner awaits before it closes the pipe.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "app/agent_runtime/client/vaded_client_event.hpp"
#include "foundation/concurrency/bounded_stream.hpp"
#include "foundation/concurrency/checked_condition_variable.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {

// How the client resolved an answer for the reader.
struct InboundResolution {
  bool keepReading = true;
  std::optional<VadedClientEvent> lateResponse;  // to offer to the event queue
};

class ClientReaderControl {
 public:
  // Fails with the system error number when no wake-up descriptor can be made.
  static std::expected<std::shared_ptr<ClientReaderControl>, int> create();

  explicit ClientReaderControl(foundation::UniqueDescriptor wakeDescriptor) : wake_(std::move(wakeDescriptor)) {}
  ClientReaderControl(const ClientReaderControl&) = delete;
  ClientReaderControl& operator=(const ClientReaderControl&) = delete;

  int wakeDescriptor() const noexcept { return wake_.get(); }

  // Any thread; wakes the reader wherever it waits for the pipe or a resolution. Later calls do nothing.
  void requestStop();
  bool isStopRequested() const noexcept { return stopRequested_.load(); }

  // The client, on its strand: the resolution of the answer the reader handed over.
  void deliver(InboundResolution resolution);
  // The reader: waits for the resolution; nullopt when a stop comes first.
  std::optional<InboundResolution> awaitResolution();

  // The reader, as the last thing it does.
  void markEnded() { ended_.finish(); }
  // One waiter at a time; at once when the reader has ended.
  boost::asio::awaitable<void> waitForEnd();

 private:
  const foundation::UniqueDescriptor wake_;
  std::atomic<bool> stopRequested_ = false;
  std::mutex mutex_;
  foundation::CheckedConditionVariable resolved_;
  std::optional<InboundResolution> resolution_;
  foundation::BoundedStream<std::monostate> ended_{foundation::StreamBuffering::newestOnly()};
};

}  // namespace wayfern
