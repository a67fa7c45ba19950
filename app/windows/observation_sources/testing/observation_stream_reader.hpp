#pragma once
// Reads a source's stream of any event type in a task of its own and keeps every event, so a test polls
// its io_context and looks at what arrived; `ended` once the stream is finished. Letting the reader go
// lets the stream go.
#include <memory>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_sources/observation_stream.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern::testing {

template <class Event>
class ObservationStreamReader {
 public:
  ObservationStreamReader(const boost::asio::any_io_executor& executor, ObservationStream<Event> stream)
      : state_(std::make_shared<State>(std::move(stream))), task_(executor, read(state_)) {}

  const std::vector<Event>& events() const { return state_->events; }
  bool ended() const { return state_->ended; }

 private:
  struct State {
    explicit State(ObservationStream<Event> read) : stream(std::move(read)) {}
    ObservationStream<Event> stream;
    std::vector<Event> events;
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
