#include "foundation/concurrency/blocking_executor.hpp"

#include <boost/asio/this_coro.hpp>

#include <optional>

#include "foundation/concurrency/call_deadline.hpp"
#include "foundation/contract/blocking_restriction.hpp"

namespace foundation {
namespace {

// The body makes the call without a suspension, so the call runs on this thread inside the scope.
boost::asio::awaitable<void> underCallDeadline(std::optional<CallDeadline> deadline, boost::asio::awaitable<void> body) {
  const BlockingCallDeadlineScope scope(deadline);
  co_await std::move(body);
}

}  // namespace

BlockingExecutor::BlockingExecutor(std::size_t threadCount) : pool_(threadCount) {}

BlockingExecutor::~BlockingExecutor() {
  assertBlockingAllowed("BlockingExecutor's wait for its calls");
  pool_.join();
}

boost::asio::awaitable<void> BlockingExecutor::spawnOnPool(boost::asio::awaitable<void> body, PoolExecutor pool) {
  const auto deadline = callDeadlineOn(co_await boost::asio::this_coro::executor);
  auto onPool = boost::asio::co_spawn(
      pool, underCallDeadline(deadline, std::move(body)),
      boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(), boost::asio::use_awaitable));
  co_await std::move(onPool);
}

}  // namespace foundation
