#pragma once
// For tests: reads one observation stream in a task of its own and keeps every event, with the time it
// arrived on the clock given, so a test polls its io_context and looks at what came. `release` stops
// reading and lets the stream go, as a consumer that stops does.
#include <memory>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/system/system_error.hpp>

#include "app/windows/observation_sources/observation_stream.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern::testing {

template <class Event>
class ObservationStreamReader {
 public:
  struct Arrival {
    Event event;
    foundation::Clock::TimePoint at;  // on the reader's clock
  };

  // Without a clock the arrival times are left at zero.
  ObservationStreamReader(const boost::asio::any_io_executor& executor, ObservationStream<Event> stream,
                          const foundation::Clock* clock = nullptr)
      : state_(std::make_shared<State>(std::move(stream))), task_(executor, read(state_, clock)) {}

  const std::vector<Arrival>& arrivals() const { return state_->arrivals; }
  bool ended() const { return state_->ended; }
  // Stops reading and lets the stream go, as a consumer that stops does.
  void release() { task_.cancel(); }

 private:
  struct State {
    explicit State(ObservationStream<Event> read) : stream(std::move(read)) {}
    ObservationStream<Event> stream;
    std::vector<Arrival> arrivals;
    bool ended = false;
  };

  static boost::asio::awaitable<void> read(std::shared_ptr<State> state, const foundation::Clock* clock) {
    try {
      while (auto event = co_await state->stream->next()) {
        state->arrivals.push_back({std::move(*event), clock != nullptr ? clock->now() : foundation::Clock::TimePoint{}});
      }
      state->ended = true;
    } catch (const boost::system::system_error&) {
      // Cancelled: the stream goes below.
    }
    state->stream.reset();
  }

  std::shared_ptr<State> state_;
  foundation::OwnedTask<void> task_;
};

}  // namespace wayfern::testing
