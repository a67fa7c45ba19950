#pragma once
// A blocking thread's bounded wait for an asynchronous task: the task runs on a strand of its executor,
// the thread waits for its value up to a limit, and when the limit passes first the task is told to end
// (its await is cancelled) and whatever it gives later is dropped.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "foundation/concurrency/checked_condition_variable.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

template <class T>
struct BoundedTaskOutcome {
  bool timedOut = false;
  // None after a time-out, or when the task ended by an exception.
  std::optional<T> value;
};

namespace detail {

template <class T>
struct BoundedTaskState {
  std::mutex lock;
  foundation::CheckedConditionVariable ready;
  bool ended = false;
  std::optional<T> value;
  foundation::OneShot<bool> abandoned;
};

template <class T>
boost::asio::awaitable<void> runBoundedTask(boost::asio::awaitable<T> task, std::shared_ptr<BoundedTaskState<T>> state) {
  using namespace boost::asio::experimental::awaitable_operators;
  std::optional<T> value;
  try {
    auto outcome = co_await (std::move(task) || state->abandoned.wait());
    if (outcome.index() == 1) co_return;
    value.emplace(std::move(std::get<0>(outcome)));
  } catch (const std::exception&) {
    // Ended without a value.
  }
  const std::scoped_lock guard(state->lock);
  state->value = std::move(value);
  state->ended = true;
  state->ready.notify_all();
}

}  // namespace detail

template <class T>
BoundedTaskOutcome<T> waitForTaskWithin(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> task,
                                        std::chrono::milliseconds limit) {
  auto state = std::make_shared<detail::BoundedTaskState<T>>();
  foundation::spawnTask(boost::asio::make_strand(executor), detail::runBoundedTask(std::move(task), state),
                        "bounded turn-source task");
  std::unique_lock guard(state->lock);
  if (!state->ready.wait_for(guard, limit, [&] { return state->ended; })) {
    guard.unlock();
    state->abandoned.resume(true);
    return {true, std::nullopt};
  }
  return {false, std::move(state->value)};
}

}  // namespace wayfern
