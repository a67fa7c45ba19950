#include "foundation/concurrency/spawned_body_end.hpp"

namespace foundation {

boost::asio::awaitable<void> endingWithoutCancellationCheck(boost::asio::awaitable<void> body) {
  std::exception_ptr failure;
  try {
    co_await std::move(body);
  } catch (...) {
    failure = std::current_exception();
  }
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace foundation
