#pragma once
// The workspace and pointer sources over a simulated desktop on a test's io_context and virtual clock, and a reader
// that keeps each event of a stream with the virtual time it arrived at.
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <memory>
#include <vector>

#include "app/windows/observation_sources/observation_stream.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::testing {

template <class Event>
class TimedStreamReader {
 public:
  struct Arrival {
    Event event;
    foundation::Clock::TimePoint at;
  };

  TimedStreamReader(const boost::asio::any_io_executor& executor, const foundation::Clock& clock,
                    ObservationStream<Event> stream)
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

  static boost::asio::awaitable<void> read(std::shared_ptr<State> state, const foundation::Clock& clock) {
    try {
      while (auto event = co_await state->stream->next()) state->arrivals.push_back({std::move(*event), clock.now()});
      state->ended = true;
    } catch (const boost::system::system_error&) {
      // Cancelled: the stream goes below.
    }
    state->stream.reset();
  }

  std::shared_ptr<State> state_;
  foundation::OwnedTask<void> task_;
};

class SimulatedDesktopSourceFixture : public ::testing::Test {
 protected:
  static constexpr std::int32_t kFrontmost = 500;

  void SetUp() override { desktop->setFrontmostApplication(kFrontmost); }

  template <class T>
  T settle(boost::asio::awaitable<T> operation) {
    auto future = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    io.poll();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    return future.get();
  }

  void post(std::string_view name, std::optional<std::int32_t> processID = std::nullopt) {
    desktop->postWorkspaceNotification({std::string(name), processID});
    io.poll();
  }

  void advance(foundation::Clock::Duration by) {
    clock.advance(by, [this] { io.poll(); });
  }

  boost::asio::io_context io;
  // Polls keep running after every task has ended.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepPolling =
      boost::asio::make_work_guard(io);
  foundation::VirtualClock clock;
  std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
};

}  // namespace wayfern::testing
