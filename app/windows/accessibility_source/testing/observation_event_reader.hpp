#pragma once
// Reads a source's observation stream in a task of its own and keeps every event, so a test polls its
// io_context and looks at what arrived; `ended` once the stream is finished.
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_sources/observation_stream.hpp"
#include "app/windows/observation_model/window_observation_event.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern::testing {

class ObservationEventReader {
 public:
  ObservationEventReader(const boost::asio::any_io_executor& executor, ObservationStream<WindowObservationEvent> stream)
      : state_(std::make_shared<State>(std::move(stream))), task_(executor, read(state_)) {}

  const std::vector<WindowObservationEvent>& events() const { return state_->events; }
  bool ended() const { return state_->ended; }

  template <class Case>
  std::vector<Case> eventsOf() const {
    std::vector<Case> found;
    for (const auto& event : state_->events) {
      if (const auto* match = std::get_if<Case>(&event.value)) found.push_back(*match);
    }
    return found;
  }

  // The case names in order: "observed", "geometryInteraction", ...
  std::vector<std::string> names() const {
    static constexpr const char* kNames[] = {"observed", "geometryInteraction", "targetClosed", "processTerminated",
                                             "sourceFailed"};
    std::vector<std::string> found;
    for (const auto& event : state_->events) found.emplace_back(kNames[event.value.index()]);
    return found;
  }

 private:
  struct State {
    explicit State(ObservationStream<WindowObservationEvent> read) : stream(std::move(read)) {}
    ObservationStream<WindowObservationEvent> stream;
    std::vector<WindowObservationEvent> events;
    bool ended = false;
  };

  static boost::asio::awaitable<void> read(std::shared_ptr<State> state) {
    while (auto event = co_await state->stream->next()) state->events.push_back(std::move(*event));
    state->ended = true;
  }

  std::shared_ptr<State> state_;
  foundation::OwnedTask<void> task_;
};

}  // namespace wayfern::testing
