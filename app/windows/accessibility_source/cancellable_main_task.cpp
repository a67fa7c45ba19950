#include "app/windows/accessibility_source/cancellable_main_task.hpp"

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/spawned_body_end.hpp"

#include <exception>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

namespace wayfern {

CancellableMainTask::CancellableMainTask() : control_(std::make_shared<Control>()) {}

void CancellableMainTask::start(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> body) const {
  control_->executor = executor;
  // The completion keeps the signal alive as long as the coroutine's slot refers to it.
  boost::asio::co_spawn(executor, foundation::endingWithoutCancellationCheck(std::move(body)),
                        boost::asio::bind_cancellation_slot(control_->signal.slot(), [control = control_](std::exception_ptr failure) {
                          control->ended = true;
                          if (!failure) return;
                          try {
                            std::rethrow_exception(failure);
                          } catch (const boost::system::system_error& error) {
                            if (error.code() != boost::asio::error::operation_aborted) throw;
                          }
                        }));
}

void CancellableMainTask::cancel() const {
  if (!control_->executor) return;
  boost::asio::dispatch(*control_->executor, [control = control_] {
    if (!control->ended) control->signal.emit(boost::asio::cancellation_type::terminal);
  });
}

boost::asio::awaitable<bool> currentTaskCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

}  // namespace wayfern
