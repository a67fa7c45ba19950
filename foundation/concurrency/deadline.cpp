#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/spawned_body_end.hpp"

#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>

#include <exception>

namespace foundation::detail {

boost::asio::awaitable<bool> endsBeforeDeadline(Clock& clock, Clock::TimePoint deadline,
                                                boost::asio::awaitable<void> operation) {
  if (clock.now() >= deadline) co_return false;
  const auto executor = co_await boost::asio::this_coro::executor;
  // wait_for_one: the first to end decides, even by failing; the other is cancelled and awaited.
  auto results = co_await boost::asio::experimental::make_parallel_group(
                     boost::asio::co_spawn(executor, endingWithoutCancellationCheck(std::move(operation)),
                                           boost::asio::deferred),
                     boost::asio::co_spawn(executor, endingWithoutCancellationCheck(clock.sleepUntil(deadline)),
                                           boost::asio::deferred))
                     .async_wait(boost::asio::experimental::wait_for_one(), boost::asio::use_awaitable);
  const auto& [order, operationFailure, sleepFailure] = results;
  if (order[0] == 0) {
    if (operationFailure) std::rethrow_exception(operationFailure);
    co_return true;
  }
  // A sleep ending in an error was cancelled, and only our caller's cancellation reaches it.
  if (sleepFailure) std::rethrow_exception(sleepFailure);
  co_return false;
}

}  // namespace foundation::detail
