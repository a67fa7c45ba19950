#include "foundation/concurrency/owned_task.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <exception>

namespace foundation::detail {

namespace {

// Asio 1.81's spawn awaits once more after its body, outside its own catch: when the signal was emitted
// before the body began (a GLib main context can run the cancelling handler before the task's start),
// that await throws out of the executor's dispatch. So cancellation waits for the start.
boost::asio::awaitable<void> startedBody(OwnedTaskControl* control, boost::asio::awaitable<void> body) {
  control->started = true;
  if (control->cancelledBeforeStart) throw boost::system::system_error(boost::asio::error::operation_aborted);
  std::exception_ptr failure;
  try {
    co_await std::move(body);
  } catch (...) {
    failure = std::current_exception();
  }
  // The same await after the body throws when the body cancelled its own task before its first wait
  // (nothing was waiting to take the cancellation): the task has ended, so nothing is cancelled any more.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void spawnOwned(OwnedTaskControl& control, boost::asio::awaitable<void> body,
                std::move_only_function<void(std::exception_ptr)> onEnd) {
  // `onEnd` owns the control until the body has ended.
  boost::asio::co_spawn(control.executor, startedBody(&control, std::move(body)),
                        boost::asio::bind_cancellation_slot(control.signal.slot(), std::move(onEnd)));
}

void cancelOwned(const std::shared_ptr<OwnedTaskControl>& control) {
  // The signal belongs to the task's executor: emit it there.
  boost::asio::dispatch(control->executor, [control] {
    if (control->finished) return;
    if (!control->started) {
      control->cancelledBeforeStart = true;
      return;
    }
    control->signal.emit(boost::asio::cancellation_type::terminal);
  });
}

}  // namespace foundation::detail
