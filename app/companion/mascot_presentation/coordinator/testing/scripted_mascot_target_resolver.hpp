#pragma once
// A resolver for the coordinator's tests: started, it hands its controller an open event stream that the
// test feeds event by event and ends when it likes; a start can be scripted to fail.
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolving.hpp"

namespace wayfern::testing {

class ScriptedMascotTargetResolver final : public MascotTargetResolving {
 public:
  boost::asio::awaitable<std::expected<MascotTargetResolutionEventStream, MascotTargetResolutionFailure>> start()
      override {
    ++starts_;
    // Subscribing to the sources takes a turn of the main loop, as a real resolver's start does.
    co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
    if (startFailure_) co_return std::unexpected(*std::exchange(startFailure_, std::nullopt));
    events_ = makeObservationStream<MascotTargetResolutionEvent>();
    co_return events_;
  }
  void stop() override {
    ++stops_;
    if (events_) events_->finish();
  }

  void failNextStart(MascotTargetResolutionFailure failure) { startFailure_ = std::move(failure); }
  // False when the resolver was not started.
  bool send(MascotTargetResolutionEvent event) {
    if (!events_) return false;
    events_->yield(std::move(event));
    return true;
  }
  void finish() {
    if (events_) events_->finish();
  }

  int starts() const { return starts_; }
  int stops() const { return stops_; }

 private:
  MascotTargetResolutionEventStream events_;
  std::optional<MascotTargetResolutionFailure> startFailure_;
  int starts_ = 0;
  int stops_ = 0;
};

}  // namespace wayfern::testing
