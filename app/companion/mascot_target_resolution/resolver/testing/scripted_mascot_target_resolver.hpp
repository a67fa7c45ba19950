#pragma once
// A resolver whose start follows a script (fail, break its contract, or wait until released) and
// otherwise hands out an event stream that the test feeds and ends; it tells when the stream was let go,
// which stops a real resolver. For tests of the resolution controller and of its consumers.
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolving.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern::testing {

class ScriptedMascotTargetResolver final : public MascotTargetResolving {
 public:
  boost::asio::awaitable<std::expected<MascotTargetResolutionEventStream, MascotTargetResolutionFailure>> start()
      override {
    ++startCalls_;
    if (auto gate = std::exchange(startGate_, nullptr)) co_await gate->wait();
    if (breaksContract_) throw std::logic_error("scripted resolver breaks its start contract");
    if (startFailure_) co_return std::unexpected(*startFailure_);
    auto released = released_;
    auto stream = makeObservationStream<MascotTargetResolutionEvent>(foundation::StreamBuffering::all(),
                                                                      [released] { *released = true; });
    for (auto& event : std::exchange(eventsOnStart_, {})) stream->yield(std::move(event));
    stream_ = stream;
    co_return stream;
  }
  void stop() override {
    ++stopCalls_;
    if (auto stream = stream_.lock()) stream->finish();
  }

  void failStart(MascotTargetResolutionFailure failure) { startFailure_ = std::move(failure); }
  void breakStartContract() { breaksContract_ = true; }
  // The next start waits until `releaseStart`.
  void holdStart() { startGate_ = heldGate_ = std::make_shared<foundation::OneShot<bool>>(); }
  void releaseStart() {
    if (auto gate = std::exchange(heldGate_, nullptr)) gate->resume(true);
  }

  // The stream the next start hands out holds these already.
  void sendOnStart(std::vector<MascotTargetResolutionEvent> events) { eventsOnStart_ = std::move(events); }
  // Feeds the handed-out stream; does nothing once it has been let go.
  void send(MascotTargetResolutionEvent event) {
    if (auto stream = stream_.lock()) stream->yield(std::move(event));
  }
  void endStream() {
    if (auto stream = stream_.lock()) stream->finish();
  }

  int startCalls() const { return startCalls_; }
  int stopCalls() const { return stopCalls_; }
  bool streamHandedOut() const { return !stream_.expired() || *released_; }
  // The consumer let the event stream go.
  bool streamReleased() const { return *released_; }

 private:
  std::optional<MascotTargetResolutionFailure> startFailure_;
  std::vector<MascotTargetResolutionEvent> eventsOnStart_;
  bool breaksContract_ = false;
  std::shared_ptr<foundation::OneShot<bool>> startGate_;
  std::shared_ptr<foundation::OneShot<bool>> heldGate_;
  std::weak_ptr<MascotTargetResolutionEventStream::element_type> stream_;
  std::shared_ptr<bool> released_ = std::make_shared<bool>(false);
  int startCalls_ = 0;
  int stopCalls_ = 0;
};

}  // namespace wayfern::testing
