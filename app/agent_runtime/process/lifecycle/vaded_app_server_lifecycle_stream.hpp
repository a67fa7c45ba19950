#pragma once
// One observer's stream of app-server lifecycle states. The observer owns the consumer end and
// chooses how many unread states it buffers (the runtime bus keeps only the newest); the process
// object holds the producer end (the continuation) and yields every new state into it. The stream
// ends when the consumer end is destroyed (its consumer stopped listening, or its task was cancelled
// and unwound) or when the producer finishes it; either way its termination handler runs once.
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_state.hpp"
#include "foundation/concurrency/bounded_stream.hpp"

namespace wayfern {

namespace detail {
struct LifecycleStreamCore;
}

// The producer end; copies refer to the same stream. Usable from any thread.
class VadedAppServerLifecycleContinuation {
 public:
  // Dropped (streamFinished) once the stream has ended.
  foundation::YieldResult yield(VadedAppServerLifecycleState state) const;
  // Ends the stream: the consumer still receives what is buffered, then the end.
  void finish() const;
  // Runs `handler` once when the stream ends, on the thread that ends it, or at once when it has
  // already ended. Replaces an earlier handler; an empty one removes it.
  void onTermination(std::function<void()> handler) const;

  // True when both refer to the same stream.
  friend bool operator==(const VadedAppServerLifecycleContinuation&, const VadedAppServerLifecycleContinuation&) = default;

 private:
  friend class VadedAppServerLifecycleStream;
  explicit VadedAppServerLifecycleContinuation(std::shared_ptr<detail::LifecycleStreamCore> core);
  std::shared_ptr<detail::LifecycleStreamCore> core_;
};

// The consumer end: one `next()` at a time, from one consumer.
class VadedAppServerLifecycleStream {
 public:
  explicit VadedAppServerLifecycleStream(foundation::StreamBuffering buffering);
  VadedAppServerLifecycleStream(VadedAppServerLifecycleStream&&) noexcept = default;
  VadedAppServerLifecycleStream& operator=(VadedAppServerLifecycleStream&& other) noexcept;
  // Ends the stream.
  ~VadedAppServerLifecycleStream();

  VadedAppServerLifecycleContinuation continuation() const;

  // The next state in the order yielded, or nothing once the stream has ended and is drained.
  // Cancelling the caller ends this call with `operation_aborted` and loses no state.
  boost::asio::awaitable<std::optional<VadedAppServerLifecycleState>> next();

 private:
  void end();
  std::shared_ptr<detail::LifecycleStreamCore> core_;
};

}  // namespace wayfern
