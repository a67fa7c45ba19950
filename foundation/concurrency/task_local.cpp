#include "foundation/concurrency/task_local.hpp"

#include "foundation/concurrency/forwarded_call.hpp"

namespace foundation {

boost::asio::any_io_executor withoutTaskLocals(const boost::asio::any_io_executor& executor) {
  if (const auto* carrying = executor.target<TaskLocalExecutor>()) return carrying->inner();
  return executor;
}

boost::asio::any_io_executor carryingTaskLocals(const boost::asio::any_io_executor& from,
                                                const boost::asio::any_io_executor& target) {
  const auto* carrying = from.target<TaskLocalExecutor>();
  if (carrying == nullptr) return target;
  return TaskLocalExecutor(withoutTaskLocals(target), carrying->bindings());
}

namespace detail {

const void* findTaskLocal(const boost::asio::any_io_executor& executor, const void* slot) {
  const auto* carrying = executor.target<TaskLocalExecutor>();
  if (carrying == nullptr) return nullptr;
  for (const TaskLocalBinding* binding = carrying->bindings().get(); binding != nullptr; binding = binding->outer.get()) {
    if (binding->slot == slot) return binding->value.get();
  }
  return nullptr;
}

boost::asio::awaitable<void> awaitWithTaskLocal(boost::asio::awaitable<void> body, const void* slot,
                                                std::shared_ptr<const void> value) {
  const boost::asio::any_io_executor caller = co_await boost::asio::this_coro::executor;
  const auto* carrying = caller.target<TaskLocalExecutor>();
  auto bindings = std::make_shared<const TaskLocalBinding>(
      TaskLocalBinding{slot, std::move(value), carrying ? carrying->bindings() : nullptr});
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto call = awaitOnExecutor(TaskLocalExecutor(withoutTaskLocals(caller), std::move(bindings)), std::move(body));
  co_await std::move(call);
}

}  // namespace detail
}  // namespace foundation
