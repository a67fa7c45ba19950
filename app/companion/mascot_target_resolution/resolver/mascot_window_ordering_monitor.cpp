#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor.hpp"

#include <exception>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

bool isCancellation(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const boost::system::system_error& error) {
    return error.code() == boost::asio::error::operation_aborted;
  } catch (...) {
    return false;
  }
}

}  // namespace
MascotWindowOrderingMonitor::MascotWindowOrderingMonitor(boost::asio::any_io_executor mainExecutor,
                                                         foundation::Clock& clock, MascotTargetEvaluationHost& host,
                                                         MascotWindowOrderingQueries& queries,
                                                         MascotTargetEvaluation& evaluation,
                                                         OnScreenWindowOrderingSource& orderSource,
                                                         MascotWindowOrderingCadence cadence)
    : mainExecutor_(std::move(mainExecutor)),
      clock_(clock),
      host_(host),
      queries_(queries),
      evaluation_(evaluation),
      orderSource_(orderSource),
      cadence_(cadence) {}

std::expected<void, MascotTargetResolutionFailure> MascotWindowOrderingMonitor::start() {
  if (!host_.isRunning()) {
    return std::unexpected(MascotTargetResolutionFailure::orderingMonitorStartedOutsideRunningState{});
  }
  if (task_) return std::unexpected(MascotTargetResolutionFailure::orderingMonitorAlreadyConnected{});
  task_.emplace(mainExecutor_, run(alive_));
  return {};
}

void MascotWindowOrderingMonitor::stop() {
  if (!task_) return;
  // The resolver may end from inside a tick; a task cancelled from its own running body throws out of
  // the executor once the body ends, so the loop is cancelled from outside it. The tick that ended the
  // resolver sees that it no longer runs, and the cancellation reaches the loop at its next sleep.
  boost::asio::post(mainExecutor_, [task = std::move(*task_)]() mutable { task.cancel(); });
  task_.reset();
}

boost::asio::awaitable<void> MascotWindowOrderingMonitor::run(std::weak_ptr<const bool> alive) {
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  while (!foundation::isCancelled(cancellation)) {
    // Measured from the end of the previous tick, so ticks never overlap and never catch up.
    try {
      co_await clock_.sleepUntilContinuous(clock_.continuousNow() + cadence_.interval);
    } catch (...) {
      // A cancelled sleep ends the loop; a clock that cannot sleep ends the resolver.
      if (!isCancellation(std::current_exception()) && !alive.expired()) {
        host_.failTerminal(MascotTargetResolutionFailure::orderingMonitorClockFailure{});
      }
      co_return;
    }
    if (alive.expired() || foundation::isCancelled(cancellation)) co_return;
    co_await tick();
  }
}

boost::asio::awaitable<void> MascotWindowOrderingMonitor::tick() {
  std::weak_ptr<const bool> alive = alive_;
  if (!host_.isRunning() || evaluation_.activeSpaceEvaluationInFlight()) co_return;
  // An event-driven evaluation's reading, still the newest one, is awaited: it will evaluate.
  const auto& eventDrivenQueryID = evaluation_.eventDrivenOrderingQueryID();
  if (eventDrivenQueryID && eventDrivenQueryID == queries_.latestQueryID()) co_return;
  if (!host_.currentApplication()) co_return;
  const auto application = *host_.currentApplication();
  auto query =
      queries_.makeOrderingQuery(application.processID, MascotWindowOrderingQueryValidationScope::selection{});
  if (!query) co_return;
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;

  auto reading = co_await orderSource_.queryOnScreenOrder(cadence_.interval, false);
  if (alive.expired() || !host_.isRunning()) co_return;
  if (queries_.discardIfStale(*query)) co_return;
  if (!reading) {
    recordOrderingFailure(reading.error());
    co_return;
  }

  auto decision = co_await host_.visualFrontmostDecision(application.processID, *reading);
  if (alive.expired() || !host_.isRunning()) co_return;
  if (!decision) {
    recordPolicyFailure(decision.error());
    co_return;
  }
  if (queries_.discardIfStale(*query)) co_return;
  const auto* seen = std::get_if<MascotOrderingMonitorState::decision>(&queries_.monitorState().value);
  if (seen && seen->signature == decision->signature()) co_return;

  auto settled = co_await evaluation_.isWindowOrderSettled(*decision, *reading);
  if (alive.expired() || !host_.isRunning() || queries_.validateOrderingQuery(*query)) co_return;
  if (!settled) {
    recordOrderingFailure(settled.error());
    co_return;
  }
  if (!*settled || foundation::isCancelled(cancellation)) co_return;
  evaluation_.applySettledDecision(
      *decision, application, *reading,
      MascotTargetEvaluationRequest::trigger{MascotTargetEvaluationTrigger::windowOrderingChanged}, {});
}

void MascotWindowOrderingMonitor::recordOrderingFailure(const OnScreenWindowOrderingFailure& failure) {
  record<MascotOrderingMonitorState::orderingFailed>(failure, MascotTargetResolutionFailure::windowOrdering{failure});
}

void MascotWindowOrderingMonitor::recordPolicyFailure(const MascotWindowEligibilityPolicyFailure& failure) {
  record<MascotOrderingMonitorState::policyFailed>(failure, MascotTargetResolutionFailure::eligibilityPolicy{failure});
}

template <class FailedCase, class Failure>
void MascotWindowOrderingMonitor::record(const Failure& failure, MascotTargetResolutionFailure published) {
  // A failure seen again on the next tick is published once, until the monitor sees something else.
  const auto* failed = std::get_if<FailedCase>(&queries_.monitorState().value);
  if (failed && failed->failure == failure) return;
  queries_.setMonitorState(FailedCase{failure});
  if (auto context = host_.beginEvaluation(MascotTargetEvaluationTrigger::windowOrderingChanged)) {
    host_.publishEvaluationFailed(*context, std::move(published), MascotTargetEvaluationFailureDisposition::recoverable);
  }
}

}  // namespace wayfern
