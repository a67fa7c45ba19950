#include "foundation/concurrency/blocking_executor.hpp"

namespace foundation {

BlockingExecutor::BlockingExecutor(std::size_t threadCount) : pool_(threadCount) {}

BlockingExecutor::~BlockingExecutor() { pool_.join(); }

}  // namespace foundation
