#pragma once
// The one way to start a coroutine that nobody awaits. Asio's `detached` drops whatever the coroutine
// throws; `spawnTask` runs it to its end on `executor` and hands an exception that escapes it to the
// process's reporter (escaped_exception_reporter.hpp), under the task's name. A cancellation is not
// reported. Work whose end or value someone needs is an `OwnedTask` or an awaited call instead.
//
//   foundation::spawnTask(strand(), drainStandardError(pipe), "standard error drain");
//   foundation::spawnTask(io, serve(socket), "connection", stop.slot());  // `stop.emit(...)` cancels it
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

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

template <typename T>
boost::asio::awaitable<void> discardTaskValue(boost::asio::awaitable<T> body) {
  co_await std::move(body);
}

}  // namespace detail

// Starts `body` on `executor`; a signal whose slot is given cancels it.
template <typename T>
void spawnTask(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> body, SpawnedTaskName name,
               boost::asio::cancellation_slot cancellation = {}) {
  if constexpr (std::is_void_v<T>) {
    detail::spawnReportingTask(executor, std::move(body), name, cancellation);
  } else {
    detail::spawnReportingTask(executor, detail::discardTaskValue(std::move(body)), name, cancellation);
  }
}

template <typename T>
void spawnTask(boost::asio::io_context& context, boost::asio::awaitable<T> body, SpawnedTaskName name,
               boost::asio::cancellation_slot cancellation = {}) {
  spawnTask(boost::asio::any_io_executor(context.get_executor()), std::move(body), name, cancellation);
}

}  // namespace foundation
