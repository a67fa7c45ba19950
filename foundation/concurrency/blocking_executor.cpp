#include "foundation/concurrency/blocking_executor.hpp"

#include "foundation/contract/blocking_restriction.hpp"

namespace foundation {

BlockingExecutor::BlockingExecutor(std::size_t threadCount) : pool_(threadCount) {}

BlockingExecutor::~BlockingExecutor() {
  assertBlockingAllowed("BlockingExecutor's wait for its calls");
  pool_.join();
}

boost::asio::awaitable<void> BlockingExecutor::spawnOnPool(boost::asio::awaitable<void> body, PoolExecutor pool) {
  return boost::asio::co_spawn(
      pool, std::move(body),
      boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(), boost::asio::use_awaitable));
}

}  // namespace foundation
