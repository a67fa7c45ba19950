#pragma once
// A focused-window source for tests of the target resolver: each `observeFocusedWindow` follows the next
// scripted step (fail, wait until released, or never answer, as a hung application does) and otherwise
// hands out a fresh stream per call, which the test feeds and ends. Calls are recorded by process.
#include <cstdint>
#include <deque>
#include <memory>
#include <variant>
#include <vector>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern::testing {

class ScriptedFocusedWindowSource final : public FocusedWindowDiscoverySource {
 public:
  using Event = FocusedWindowDiscoveryEvent;

  boost::asio::awaitable<std::expected<ObservationStream<Event>, FocusedWindowDiscoveryFailure>> observeFocusedWindow(
      std::int32_t processID) override {
    subscribedProcesses_.push_back(processID);
    std::optional<Step> step;
    if (!script_.empty()) {
      step.emplace(std::move(script_.front()));
      script_.pop_front();
    }
    if (step) {
      if (auto* failure = std::get_if<FocusedWindowDiscoveryFailure>(&*step)) co_return std::unexpected(*failure);
      // Cancelled with its caller, as a real subscription is.
      co_await std::get<std::shared_ptr<foundation::OneShot<bool>>>(*step)->wait();
    }
    auto stream = makeObservationStream<Event>();
    streams_.push_back(stream);
    co_return stream;
  }

  boost::asio::awaitable<std::expected<Event, FocusedWindowDiscoveryFailure>> readFocusedWindow(
      std::int32_t processID) override {
    co_return std::unexpected(FocusedWindowDiscoveryFailure::invalidProcessID{processID});
  }

  void failNextObserve(FocusedWindowDiscoveryFailure failure) { script_.emplace_back(std::move(failure)); }
  // The next `observe` waits until `releaseHeldObserve` (oldest first); never released, it never answers.
  void holdNextObserve() {
    auto gate = std::make_shared<foundation::OneShot<bool>>();
    script_.emplace_back(gate);
    heldGates_.push_back(std::move(gate));
  }
  void releaseHeldObserve() {
    if (heldGates_.empty()) return;
    heldGates_.front()->resume(true);
    heldGates_.pop_front();
  }

  const std::vector<std::int32_t>& subscribedProcesses() const { return subscribedProcesses_; }
  // The streams handed out, oldest first.
  const std::vector<ObservationStream<Event>>& streams() const { return streams_; }
  void send(Event event) { streams_.back()->yield(std::move(event)); }
  void focus(WindowIdentity identity) { send(Event::focused{identity, evidence()}); }

  static WindowEvidence evidence() {
    return WindowEvidence::fresh(WindowEvidenceSource::accessibility, WindowEvidenceReliability::authoritative,
                                 std::chrono::system_clock::now());
  }

 private:
  using Step = std::variant<FocusedWindowDiscoveryFailure, std::shared_ptr<foundation::OneShot<bool>>>;

  std::deque<Step> script_;
  std::deque<std::shared_ptr<foundation::OneShot<bool>>> heldGates_;
  std::vector<std::int32_t> subscribedProcesses_;
  std::vector<ObservationStream<Event>> streams_;
};

}  // namespace wayfern::testing
