#pragma once
// One window capture started through a callback, awaited by the capture executor with a deadline and
// under cancellation. Whichever comes first fixes the outcome: the capture's completion (an image, or
// `imageCaptureFailed` without one), the deadline (`captureDeadlineExceeded`) or the waiter's
// cancellation (the outcome the waiter gives for it). The waiter is resumed exactly once with it; later
// outcomes are dropped, and so are outcomes that arrive after the request is gone (the completion and
// the deadline task hold it weakly).
//
// Completions come from any thread, so the request guards its few fields with a mutex held only for
// plain updates, never across a wait; that serialises every outcome as an actor would.
//
//   auto request = MacOSComputerCaptureRequest<Image>::create(clock);
//   startCapture(request->completion(windowID));
//   auto outcome = co_await request->wait(deadline, windowID, deadlineMilliseconds, cancelledOutcome);
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/computer_use/request_model/computer_capture.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

template <typename V>
class MacOSComputerCaptureRequest : public std::enable_shared_from_this<MacOSComputerCaptureRequest<V>> {
 public:
  using Outcome = std::expected<V, ComputerCaptureFailure>;

  static std::shared_ptr<MacOSComputerCaptureRequest> create(foundation::Clock& clock) {
    return std::shared_ptr<MacOSComputerCaptureRequest>(new MacOSComputerCaptureRequest(clock));
  }

  // The first outcome wins; any later one does nothing. Any thread.
  void resolve(Outcome outcome) {
    std::unique_lock lock(mutex_);
    if (terminalOutcome_) return;
    terminalOutcome_ = outcome;
    auto deadline = std::move(deadlineTask_);
    deadlineTask_.reset();
    lock.unlock();
    if (deadline) deadline->resume(true);
    continuation_.resume(std::move(outcome));
  }

  // What the capture calls when it ends, from any thread: the image, or nothing when there is none.
  auto completion(std::uint32_t windowID) {
    return [weak = this->weak_from_this(), windowID](std::optional<V> image) {
      const auto request = weak.lock();
      if (!request) return;
      if (image) {
        request->resolve(Outcome(std::in_place, std::move(*image)));
      } else {
        request->resolve(std::unexpected(ComputerCaptureFailure::of(ComputerCaptureFailure::Case::imageCaptureFailed, windowID)));
      }
    };
  }

  // Once per request. An outcome already fixed is returned at once, with no deadline started. A waiter
  // that is cancelled, before or while it waits, gets `cancellationOutcome` unless another came first
  // (one already cancelled when it calls this turns Asio's throw_if_cancelled off to get there).
  boost::asio::awaitable<Outcome> wait(foundation::ContinuousClock::time_point deadline, std::uint32_t windowID,
                                       std::int64_t deadlineMilliseconds, Outcome cancellationOutcome) {
    {
      std::lock_guard lock(mutex_);
      if (waited_) foundation::contractViolation("MacOSComputerCaptureRequest is awaited once");
      waited_ = true;
      if (terminalOutcome_) co_return *terminalOutcome_;
    }
    auto executor = co_await boost::asio::this_coro::executor;
    startDeadlineTask(executor, deadline, windowID, deadlineMilliseconds);
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) resolve(cancellationOutcome);
    try {
      co_return co_await continuation_.wait();
    } catch (const boost::system::system_error& error) {
      if (error.code() != boost::asio::error::operation_aborted) throw;
    }
    resolve(std::move(cancellationOutcome));
    std::lock_guard lock(mutex_);
    co_return *terminalOutcome_;
  }

 private:
  explicit MacOSComputerCaptureRequest(foundation::Clock& clock) : clock_(clock) {}

  void startDeadlineTask(const boost::asio::any_io_executor& executor, foundation::ContinuousClock::time_point deadline,
                         std::uint32_t windowID, std::int64_t deadlineMilliseconds) {
    auto resolved = std::make_shared<foundation::OneShot<bool>>();
    {
      std::lock_guard lock(mutex_);
      if (terminalOutcome_) return;
      deadlineTask_ = resolved;
    }
    auto failure = ComputerCaptureFailure::of(ComputerCaptureFailure::Case::captureDeadlineExceeded, windowID);
    failure.milliseconds = deadlineMilliseconds;
    foundation::spawnTask(executor, fireAtDeadline(this->weak_from_this(), clock_, deadline, failure, resolved),
                          "capture request deadline");
  }

  // Sleeps until the deadline unless the request is resolved first, which ends the sleep at once.
  static boost::asio::awaitable<void> fireAtDeadline(std::weak_ptr<MacOSComputerCaptureRequest> weak,
                                                     foundation::Clock& clock,
                                                     foundation::ContinuousClock::time_point deadline,
                                                     ComputerCaptureFailure failure,
                                                     std::shared_ptr<foundation::OneShot<bool>> resolved) {
    using boost::asio::experimental::awaitable_operators::operator||;
    const auto first = co_await (clock.sleepUntilContinuous(deadline) || resolved->wait());
    if (first.index() != 0) co_return;
    if (const auto request = weak.lock()) request->resolve(std::unexpected(std::move(failure)));
  }

  foundation::Clock& clock_;
  std::mutex mutex_;
  std::optional<Outcome> terminalOutcome_;  // set once
  std::shared_ptr<foundation::OneShot<bool>> deadlineTask_;  // ends the deadline's sleep
  bool waited_ = false;
  foundation::OneShot<Outcome> continuation_;
};

}  // namespace wayfern
