#include "foundation/concurrency/call_deadline.hpp"

#include <algorithm>

namespace foundation {
namespace {
thread_local std::optional<CallDeadline> threadCallDeadline;
}  // namespace

boost::asio::any_io_executor executorWithCallDeadline(const boost::asio::any_io_executor& executor, CallDeadline deadline) {
  if (const auto outer = callDeadlineOn(executor); outer && *outer < deadline) deadline = *outer;
  const auto* carrying = executor.target<TaskLocalExecutor>();
  auto bindings = std::make_shared<const detail::TaskLocalBinding>(detail::TaskLocalBinding{
      &detail::boundCallDeadline, std::make_shared<const CallDeadline>(deadline), carrying ? carrying->bindings() : nullptr});
  return TaskLocalExecutor(withoutTaskLocals(executor), std::move(bindings));
}

std::optional<CallDeadline> blockingCallDeadline() noexcept { return threadCallDeadline; }

CallDeadline withinBlockingCallDeadline(CallDeadline deadline) noexcept {
  return threadCallDeadline ? std::min(deadline, *threadCallDeadline) : deadline;
}

BlockingCallDeadlineScope::BlockingCallDeadlineScope(std::optional<CallDeadline> deadline) noexcept
    : previous_(std::exchange(threadCallDeadline, deadline)) {}

BlockingCallDeadlineScope::~BlockingCallDeadlineScope() { threadCallDeadline = previous_; }

}  // namespace foundation
