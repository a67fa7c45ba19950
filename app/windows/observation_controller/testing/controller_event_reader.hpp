#pragma once
// Reads a controller's event stream in a task of its own and keeps every event, so a test polls its
// io_context and looks at what arrived; `ended` once the stream says so.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern::testing {

class ControllerEventReader {
 public:
  ControllerEventReader(const boost::asio::any_io_executor& executor, WindowObservationEventStream stream)
      : state_(std::make_shared<State>(std::move(stream))), task_(executor, read(state_)) {}

  const std::vector<WindowObservationControllerEvent>& events() const { return state_->events; }
  bool ended() const { return state_->ended; }
  // Cancels the reading, as a consumer that stops iterating does.
  void cancel() { task_.cancel(); }

  template <class Case>
  std::vector<Case> eventsOf() const {
    std::vector<Case> found;
    for (const auto& event : state_->events) {
      if (const auto* match = std::get_if<Case>(&event.value)) found.push_back(*match);
    }
    return found;
  }

 private:
  // Shared with the reading coroutine, which may unwind after the reader has gone.
  struct State {
    explicit State(WindowObservationEventStream read) : stream(std::move(read)) {}
    WindowObservationEventStream stream;
    std::vector<WindowObservationControllerEvent> events;
    bool ended = false;
  };

  static boost::asio::awaitable<void> read(std::shared_ptr<State> state) {
    while (auto event = co_await state->stream.next()) state->events.push_back(std::move(*event));
    state->ended = true;
  }

  std::shared_ptr<State> state_;
  foundation::OwnedTask<void> task_;
};

// The case name of each event, in order: "snapshot", "applicationActivated", ...
inline std::vector<std::string> eventNames(const std::vector<WindowObservationControllerEvent>& events) {
  static constexpr const char* kNames[] = {
      "snapshot",          "targetGeometryInteraction", "applicationActivated",           "targetClosed",
      "processTerminated", "supplementarySourceFailed", "supplementaryRecoveryExhausted", "failed"};
  std::vector<std::string> names;
  for (const auto& event : events) names.emplace_back(kNames[event.value.index()]);
  return names;
}

}  // namespace wayfern::testing
