#pragma once
// The one way to start a coroutine that nobody awaits. Asio's `detached` drops whatever the coroutine
// throws; `spawnTask` runs it to its end on `executor` and hands an exception that escapes it to the
// process's reporter (escaped_exception_reporter.hpp), under the task's name. A cancellation is not
// reported. Work whose end or value someone needs is an `OwnedTask` or an awaited call instead.
//
//   foundation::spawnTask(strand(), drainStandardError(pipe), "standard error drain");
//   foundation::spawnTask(io, serve(socket), "connection", stop.slot());  // `stop.emit(...)` cancels it
#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

namespace foundation {

// A task's name in reports: a string literal, so it outlives the task without a copy.
class SpawnedTaskName {
 public:
  template <std::size_t Size>
  consteval SpawnedTaskName(const char (&name)[Size]) : name_(name, Size - 1) {}  // NOLINT: implicit on purpose

  std::string_view text() const { return name_; }

 private:
  std::string_view name_;
};

namespace detail {

// Out of line, so Asio's spawning machinery is compiled once for every task.
void spawnReportingTask(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> body,
                        SpawnedTaskName name, boost::asio::cancellation_slot cancellation);
void spawnReportingTask(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> body,
                        SpawnedTaskName name, std::shared_ptr<boost::asio::cancellation_signal> cancellation);

template <typename T>
boost::asio::awaitable<void> discardTaskValue(boost::asio::awaitable<T> body) {
  co_await std::move(body);
}

// The function lives in this frame, so a lambda's captures outlive the coroutine it makes.
template <typename Function>
boost::asio::awaitable<void> runTaskFunction(Function function) {
  co_await function();
}

template <typename Body>
boost::asio::awaitable<void> voidTaskBody(Body body) {
  if constexpr (std::is_same_v<Body, boost::asio::awaitable<void>>) {
    return body;
  } else if constexpr (requires { typename Body::value_type; typename Body::executor_type; }) {
    return discardTaskValue(std::move(body));
  } else {
    return runTaskFunction(std::move(body));
  }
}

template <typename Where>
boost::asio::any_io_executor taskExecutor(Where& where) {
  if constexpr (requires { where.get_executor(); }) {
    return where.get_executor();  // an execution context
  } else {
    return where;
  }
}

}  // namespace detail

// Starts `body` (an awaitable, or a function that makes one and is kept until it ends) on an executor
// or an execution context; a signal whose slot is given cancels it.
template <typename Where, typename Body>
void spawnTask(Where&& where, Body body, SpawnedTaskName name, boost::asio::cancellation_slot cancellation = {}) {
  detail::spawnReportingTask(detail::taskExecutor(where), detail::voidTaskBody(std::move(body)), name,
                             cancellation);
}

// As above, cancelled by a signal its owner may drop before the task has ended (from inside the task,
// say): the task keeps the signal to its end, as the task's own state lives in the signal's slot.
template <typename Where, typename Body>
void spawnTask(Where&& where, Body body, SpawnedTaskName name,
               std::shared_ptr<boost::asio::cancellation_signal> cancellation) {
  detail::spawnReportingTask(detail::taskExecutor(where), detail::voidTaskBody(std::move(body)), name,
                             std::move(cancellation));
}

}  // namespace foundation
