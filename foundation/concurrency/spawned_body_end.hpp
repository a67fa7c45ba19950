#pragma once
// Asio 1.81's spawn awaits once more after a body that never switched context, outside its own catch;
// when the task was cancelled meanwhile (its body cancelled its own task on the way out, or the slot was
// signalled while it ran), that await throws out of the executor's run and ends the thread with
// std::terminate. A spawned body wrapped here turns the check off once it has ended, whatever it gave:
// nothing is left to cancel then.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>

#include <exception>
#include <optional>
#include <utility>

namespace foundation {

boost::asio::awaitable<void> endingWithoutCancellationCheck(boost::asio::awaitable<void> body);

template <typename T>
boost::asio::awaitable<T> endingWithoutCancellationCheck(boost::asio::awaitable<T> body) {
  std::optional<T> value;
  std::exception_ptr failure;
  try {
    value.emplace(co_await std::move(body));
  } catch (...) {
    failure = std::current_exception();
  }
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*value);
}

}  // namespace foundation
