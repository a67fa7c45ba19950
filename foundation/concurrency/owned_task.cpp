#include "foundation/concurrency/owned_task.hpp"

namespace foundation::detail {

void spawnOwned(OwnedTaskControl& control, boost::asio::awaitable<void> body,
                std::move_only_function<void(std::exception_ptr)> onEnd) {
  boost::asio::co_spawn(control.executor, std::move(body),
                        boost::asio::bind_cancellation_slot(control.signal.slot(), std::move(onEnd)));
}

void cancelOwned(const std::shared_ptr<OwnedTaskControl>& control) {
  // The signal belongs to the task's executor: emit it there.
  boost::asio::dispatch(control->executor, [control] {
    if (!control->finished) control->signal.emit(boost::asio::cancellation_type::terminal);
  });
}

}  // namespace foundation::detail
