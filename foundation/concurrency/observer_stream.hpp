#pragma once
// One observer's stream of values from a publisher that keeps a sink per observer: only the newest
// undelivered value is kept, so a slow consumer skips to the latest. Dropping the stream runs its end
// action, through which the publisher forgets the sink (holding itself weakly there).
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>

#include "foundation/concurrency/bounded_stream.hpp"

namespace foundation {

template <typename T>
class ObserverStream {
 public:
  using Sink = BoundedStream<T>;

  static std::shared_ptr<Sink> makeSink() {
    return std::make_shared<Sink>(StreamBuffering::newestOnly());
  }

  ObserverStream(std::shared_ptr<Sink> sink, std::function<void()> onEnd)
      : sink_(std::move(sink)), onEnd_(std::move(onEnd)) {}
  ~ObserverStream() {
    if (onEnd_) onEnd_();
  }
  ObserverStream(const ObserverStream&) = delete;
  ObserverStream& operator=(const ObserverStream&) = delete;

  // The next value; one call at a time.
  boost::asio::awaitable<std::optional<T>> next() { return sink_->next(); }

 private:
  std::shared_ptr<Sink> sink_;
  std::function<void()> onEnd_;
};

}  // namespace foundation
