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
#include "foundation/contract/contract_violation.hpp"
#include "foundation/concurrency/kept_value.hpp"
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
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace foundation {
namespace detail {

// What starting and cancelling a task needs, whatever its value type. Out of line, so that Asio's spawning
// and dispatching machinery is compiled once, not once per task type.
struct OwnedTaskControl {
  explicit OwnedTaskControl(boost::asio::any_io_executor taskExecutor) : executor(std::move(taskExecutor)) {}
  boost::asio::any_io_executor executor;
  boost::asio::cancellation_signal signal;
  std::atomic<bool> finished = false;
  // A task cancelled before its body began is never signalled: it ends cancelled as it begins.
  std::atomic<bool> started = false;
  std::atomic<bool> cancelledBeforeStart = false;
};

// Starts `body` on the task's executor, cancellable through its signal; `onEnd` gets its exception, if any.
void spawnOwned(OwnedTaskControl& control, boost::asio::awaitable<void> body,
                std::move_only_function<void(std::exception_ptr)> onEnd);
// Cancels the task unless it has ended.
void cancelOwned(const std::shared_ptr<OwnedTaskControl>& control);

}  // namespace detail

template <typename T>
class OwnedTask {
 public:
  OwnedTask(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> body)
      : state_(std::make_shared<State>(executor)) {
    // Runs on the task's executor.
    auto onEnd = [state = state_](std::exception_ptr error) {
      state->finished = true;
      if (error) {
        state->outcome.resume(std::unexpected(taskErrorFrom(error)));
      } else if constexpr (std::is_void_v<T>) {
        state->outcome.resume(TaskResult<T>());
      } else {
        state->outcome.resume(TaskResult<T>(std::in_place, std::move(*state->value)));
      }
    };
    if constexpr (std::is_void_v<T>) {
      detail::spawnOwned(*state_, std::move(body), std::move(onEnd));
    } else {
      // `onEnd` owns the state until the body has ended, so the value has a place to go.
      auto keeping = keepValue(std::move(body), &state_->value);
      detail::spawnOwned(*state_, std::move(keeping), std::move(onEnd));
    }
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
    if (state_) detail::cancelOwned(state_);
  }

  bool finished() const noexcept { return state_ && state_->finished; }

  boost::asio::awaitable<TaskResult<T>> join() {
    if (!state_) contractViolation("join() on a moved-from OwnedTask");
    auto state = state_;  // the joiner keeps the outcome alive even if the task object goes
    co_return co_await state->outcome.wait();
  }

 private:
  struct NoValue {};
  struct State : detail::OwnedTaskControl {
    using OwnedTaskControl::OwnedTaskControl;
    // The body's value, from its end until `onEnd` hands it to the outcome.
    [[no_unique_address]] std::conditional_t<std::is_void_v<T>, NoValue, std::optional<T>> value;
    OneShot<TaskResult<T>> outcome;
  };

  std::shared_ptr<State> state_;
};

}  // namespace foundation
