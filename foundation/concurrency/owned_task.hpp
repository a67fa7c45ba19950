#pragma once
// OwnedTask<T>: a coroutine started on an executor and owned by an object, for work that must outlive
// the call that started it but not its owner. Destroying the task (or calling `cancel()`) cancels it:
// the coroutine throws `operation_aborted` at its current or next cancellable await (a sleep, a
// one-shot or stream wait, an actor call, any Asio operation) and unwinds. `join()` waits for the end
// and gives the value, or a TaskError saying it was cancelled or failed; a cancelled task that caught
// the cancellation and returned a value gives that value. `join()` may be awaited once; cancelling
// the joiner does not cancel the task. Run tasks on a strand or a single-threaded io_context;
// `cancel()` may be called from any thread. Destroy tasks before their io_context.
//
//   class Uploader : public Actor {
//     OwnedTask<void> retries_;  // cancelled when the Uploader goes
//    public:
//     Uploader(boost::asio::any_io_executor ex, Clock& clock)
//         : Actor(ex), retries_(strand(), retryLoop(clock)) {}
//   };
//
// T must be default-constructible (an Asio co_spawn requirement).
#include "foundation/contract/contract_violation.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/task_error.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

namespace foundation {

template <typename T>
class OwnedTask {
 public:
  OwnedTask(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> body)
      : state_(std::make_shared<State>(executor)) {
    // Runs on the task's executor; `value` is empty for a void task.
    auto onEnd = [state = state_](std::exception_ptr error, auto... value) {
      state->finished = true;
      if (error) {
        state->outcome.resume(std::unexpected(taskErrorFrom(error)));
      } else {
        state->outcome.resume(TaskResult<T>(std::in_place, std::move(value)...));
      }
    };
    boost::asio::co_spawn(executor, std::move(body),
                          boost::asio::bind_cancellation_slot(state_->signal.slot(), std::move(onEnd)));
  }
  OwnedTask(OwnedTask&&) noexcept = default;
  OwnedTask& operator=(OwnedTask&& other) noexcept {
    if (this != &other) {
      cancel();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~OwnedTask() { cancel(); }

  // Does nothing once the task has ended.
  void cancel() {
    if (!state_) return;
    // The signal belongs to the task's executor: emit it there.
    boost::asio::dispatch(state_->executor, [state = state_] {
      if (!state->finished) state->signal.emit(boost::asio::cancellation_type::terminal);
    });
  }

  bool finished() const noexcept { return state_ && state_->finished; }

  boost::asio::awaitable<TaskResult<T>> join() {
    if (!state_) contractViolation("join() on a moved-from OwnedTask");
    auto state = state_;  // the joiner keeps the outcome alive even if the task object goes
    co_return co_await state->outcome.wait();
  }

 private:
  struct State {
    explicit State(boost::asio::any_io_executor taskExecutor) : executor(std::move(taskExecutor)) {}
    boost::asio::any_io_executor executor;
    boost::asio::cancellation_signal signal;
    std::atomic<bool> finished = false;
    OneShot<TaskResult<T>> outcome;
  };

  std::shared_ptr<State> state_;
};

}  // namespace foundation
