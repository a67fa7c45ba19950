#include "foundation/concurrency/blocking_executor.hpp"

namespace foundation {

BlockingExecutor::BlockingExecutor(std::size_t threadCount) : pool_(threadCount) {}

BlockingExecutor::~BlockingExecutor() { pool_.join(); }

boost::asio::awaitable<void> BlockingExecutor::spawnOnPool(boost::asio::awaitable<void> body, PoolExecutor pool) {
  return boost::asio::co_spawn(
      pool, std::move(body),
      boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(), boost::asio::use_awaitable));
}

}  // namespace foundation
