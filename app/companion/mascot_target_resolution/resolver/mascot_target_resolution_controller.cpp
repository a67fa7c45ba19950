#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolution_controller.hpp"

#include <exception>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolution_controller_transitions.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver_task.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using Event = MascotTargetResolutionEvent;
using State = MascotTargetResolutionState;
using Issue = MascotTargetResolutionControllerIssue;
using Field = MascotTargetResolutionControllerField;
using Termination = MascotTargetResolutionStateStreamTermination;

bool isAbort(const boost::system::system_error& error) { return error.code() == boost::asio::error::operation_aborted; }

bool isFinal(const State& state) {
  if (std::holds_alternative<State::failedBeforeSelection>(state.value)) return true;
  const auto* failed = std::get_if<State::evaluationFailed>(&state.value);
  return failed && failed->disposition == MascotTargetEvaluationFailureDisposition::terminal;
}

}  // namespace

MascotTargetResolutionStateStream::MascotTargetResolutionStateStream(
    std::shared_ptr<States> states, std::weak_ptr<MascotTargetResolutionController> controller,
    boost::asio::any_io_executor executor)
    : states_(std::move(states)), controller_(std::move(controller)), executor_(std::move(executor)) {}

MascotTargetResolutionStateStream::MascotTargetResolutionStateStream(MascotTargetResolutionStateStream&& other) noexcept
    : states_(std::move(other.states_)),
      controller_(std::move(other.controller_)),
      executor_(std::move(other.executor_)),
      termination_(other.termination_) {}

MascotTargetResolutionStateStream::~MascotTargetResolutionStateStream() {
  if (states_ && !termination_) cancel();
}

void MascotTargetResolutionStateStream::cancel() {
  termination_ = Termination::cancelled;
  // Told on the main executor later, as a termination handler would be.
  boost::asio::post(executor_, [controller = controller_] {
    if (auto living = controller.lock()) living->handleStateStreamTermination(Termination::cancelled);
  });
}

boost::asio::awaitable<std::optional<MascotTargetResolutionState>> MascotTargetResolutionStateStream::next() {
  if (!states_ || termination_) co_return std::nullopt;
  try {
    auto state = co_await states_->next();
    if (!state) termination_ = Termination::finished;
    co_return state;
  } catch (const boost::system::system_error& error) {
    // The consumer cancelled its iteration: it wants no more states.
    if (isAbort(error)) cancel();
    throw;
  }
}

std::shared_ptr<MascotTargetResolutionController> MascotTargetResolutionController::make(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<MascotTargetResolving> resolver) {
  return std::shared_ptr<MascotTargetResolutionController>(
      new MascotTargetResolutionController(std::move(mainExecutor), std::move(resolver)));
}

MascotTargetResolutionController::MascotTargetResolutionController(boost::asio::any_io_executor mainExecutor,
                                                                   std::shared_ptr<MascotTargetResolving> resolver)
    : executor_(std::move(mainExecutor)),
      resolver_(std::move(resolver)),
      states_(std::make_shared<MascotTargetResolutionStateStream::States>(foundation::StreamBuffering::all())) {}

MascotTargetResolutionController::~MascotTargetResolutionController() { states_->finish(); }

std::expected<MascotTargetResolutionStateStream, MascotTargetResolutionControllerStartFailure>
MascotTargetResolutionController::start() {
  if (lifecycle_ != Lifecycle::idle || stateStreamLifecycle_ != StateStreamLifecycle::available) {
    return std::unexpected(
        MascotTargetResolutionControllerStartFailure::alreadyStarted{lifecycle_, stateStreamLifecycle_});
  }
  setLifecycles(Lifecycle::running, StateStreamLifecycle::streaming);
  task_.emplace(startQueuedMainTask(executor_, run(weak_from_this(), resolver_)));
  return MascotTargetResolutionStateStream(states_, weak_from_this(), executor_);
}

void MascotTargetResolutionController::stop() {
  if (lifecycle_ != Lifecycle::running) return;
  // Moved out first: the task being cancelled may be the one running this.
  auto task = std::exchange(task_, std::nullopt);
  publish(State::finished{});
  setLifecycles(Lifecycle::finished, StateStreamLifecycle::finished);
  states_->finish();
}

boost::asio::awaitable<std::shared_ptr<MascotTargetResolutionController>> MascotTargetResolutionController::stillRunning(
    const WeakController& weak) {
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return nullptr;
  auto controller = weak.lock();
  if (!controller || controller->lifecycle_ != Lifecycle::running) co_return nullptr;
  co_return controller;
}

boost::asio::awaitable<void> MascotTargetResolutionController::run(WeakController weak,
                                                                   std::shared_ptr<MascotTargetResolving> resolver) {
  if (auto running = co_await stillRunning(weak); !running) co_return;
  std::expected<MascotTargetResolutionEventStream, MascotTargetResolutionFailure> started =
      std::unexpected(MascotTargetResolutionFailure::alreadyStarted{});
  bool contractBroken = false;
  try {
    started = co_await resolver->start();
  } catch (const boost::system::system_error& error) {
    if (isAbort(error)) co_return;
    contractBroken = true;
  } catch (const std::exception&) {
    contractBroken = true;
  }
  resolver.reset();  // the controller owns it; the task only kept it through the start
  if (contractBroken || !started) {
    if (auto controller = co_await stillRunning(weak)) {
      controller->endBeforeSelection(contractBroken ? Issue(Issue::resolverContractViolation{})
                                                    : Issue(Issue::resolver{std::move(started).error()}));
    }
    co_return;
  }
  // Dropping the stream, on any way out, stops the resolver.
  auto events = std::move(*started);
  if (auto running = co_await stillRunning(weak); !running) co_return;
  for (;;) {
    std::optional<Event> event;
    try {
      event = co_await events->next();
    } catch (const boost::system::system_error& error) {
      if (isAbort(error)) co_return;
      throw;
    }
    auto controller = co_await stillRunning(weak);
    if (!controller) co_return;
    if (!event) {
      controller->handleStreamEnd();
      co_return;
    }
    if (!controller->handleEvent(std::move(*event))) co_return;
  }
}

bool MascotTargetResolutionController::handleEvent(MascotTargetResolutionEvent event) {
  if (auto* incident = std::get_if<Event::focusedWindowSourceFailed>(&event.value)) {
    assignTold(Field::latestFocusedWindowSourceIncident, latestFocusedWindowSourceIncident_,
               std::optional(std::move(incident->incident)));
    return true;
  }
  if (auto* incident = std::get_if<Event::windowOrderingQueryDiscarded>(&event.value)) {
    assignTold(Field::latestWindowOrderingQueryIncident, latestWindowOrderingQueryIncident_,
               std::optional(std::move(incident->incident)));
    return true;
  }
  MascotTargetResolutionTransitions transitions{state_, selectionCursor_, evaluationCursor_};
  if (auto applied = transitions.apply(event); !applied) {
    endWithIssue(Issue::transition{std::move(applied).error()});
    return false;
  }
  selectionCursor_ = transitions.selectionCursor;
  evaluationCursor_ = transitions.evaluationCursor;
  publish(std::move(transitions.state));
  if (isFinal(state_)) {
    close();
    return false;
  }
  return true;
}

void MascotTargetResolutionController::handleStreamEnd() {
  if (isFinal(state_)) {
    close();
    return;
  }
  endWithIssue(Issue::streamEndedUnexpectedly{});
}

void MascotTargetResolutionController::handleStateStreamTermination(Termination termination) {
  switch (termination) {
    case Termination::finished:
      return;
    case Termination::cancelled:
      stop();
      return;
  }
}

void MascotTargetResolutionController::endWithIssue(Issue issue) {
  if (const auto context = state_.evaluationContext()) {
    publish(State::evaluationFailed{*context, std::move(issue), MascotTargetEvaluationFailureDisposition::terminal});
  } else {
    publish(State::failedBeforeSelection{std::move(issue)});
  }
  close();
}

void MascotTargetResolutionController::endBeforeSelection(Issue issue) {
  publish(State::failedBeforeSelection{std::move(issue)});
  close();
}

void MascotTargetResolutionController::close() {
  // Only the run task ends the controller this way, and it ends right after.
  setLifecycles(Lifecycle::finished, StateStreamLifecycle::finished);
  states_->finish();
}

void MascotTargetResolutionController::publish(State state) {
  // On the stream before observers hear of it: one that ends the controller then adds its state after.
  state_ = std::move(state);
  states_->yield(state_);
  observers_.notify(Field::state);
}

void MascotTargetResolutionController::setLifecycles(Lifecycle lifecycle, StateStreamLifecycle stateStreamLifecycle) {
  observers_.assign(lifecycle_, lifecycle, Field::lifecycle);
  observers_.assign(stateStreamLifecycle_, stateStreamLifecycle, Field::stateStreamLifecycle);
}

template <class T>
void MascotTargetResolutionController::assignTold(Field field, T& member, T value) {
  member = std::move(value);
  observers_.notify(field);
}

}  // namespace wayfern
