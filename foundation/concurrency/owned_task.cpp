#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/spawned_body_end.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <exception>

namespace foundation::detail {

namespace {

// Asio 1.81's spawn awaits once more after its body, outside its own catch: when the signal was emitted
// before the body began (a GLib main context can run the cancelling handler before the task's start),
// that await throws out of the executor's dispatch. So cancellation waits for the start, and the body's
// end turns the check off (spawned_body_end.hpp).
boost::asio::awaitable<void> startedBody(OwnedTaskControl* control, boost::asio::awaitable<void> body) {
  control->started = true;
  if (control->cancelledBeforeStart) throw boost::system::system_error(boost::asio::error::operation_aborted);
  co_await endingWithoutCancellationCheck(std::move(body));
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
