#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver.hpp"

#include <limits>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver_task.hpp"
#include "app/windows/observation_sources/main_executor_post.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using Failure = MascotTargetResolutionFailure;
using Disposition = MascotTargetEvaluationFailureDisposition;
using Outcome = MascotEvaluationOutcome;

constexpr auto kLastSequence = std::numeric_limits<std::uint64_t>::max();

MascotWindowOrderingQueries makeQueries(MascotTargetEvaluationHost& host, std::uint64_t lastSequence) {
  if (lastSequence == 0) return MascotWindowOrderingQueries(host);
  return MascotWindowOrderingQueries(host, foundation::Uuid::random(), lastSequence);
}

boost::asio::awaitable<bool> isCallerCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

bool isCurrentEvaluation(const MascotSelectionContext& selection, const MascotTargetEvaluationContext& context) {
  return selection.id == context.selectionID && selection.evaluation.id == context.id;
}

}  // namespace

std::shared_ptr<MascotTargetResolver> MascotTargetResolver::make(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, MascotTargetResolverSources sources,
    std::unique_ptr<MascotWindowEligibilityPolicy> policy,
    std::shared_ptr<MascotOwnedWindowClassificationSource> ownedWindows, MascotTargetResolverOptions options) {
  return std::shared_ptr<MascotTargetResolver>(new MascotTargetResolver(
      std::move(mainExecutor), clock, std::move(sources), std::move(policy), std::move(ownedWindows), options));
}

MascotTargetResolver::MascotTargetResolver(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                                           MascotTargetResolverSources sources,
                                           std::unique_ptr<MascotWindowEligibilityPolicy> policy,
                                           std::shared_ptr<MascotOwnedWindowClassificationSource> ownedWindows,
                                           MascotTargetResolverOptions options)
    : executor_(std::move(mainExecutor)),
      clock_(clock),
      sources_(std::move(sources)),
      policy_(std::move(policy)),
      ownedWindows_(std::move(ownedWindows)),
      options_(options),
      lastSelectionSequence_(options.lastSelectionSequence),
      lastEvaluationSequence_(options.lastEvaluationSequence),
      queries_(makeQueries(*this, options.lastWindowOrderingQuerySequence)),
      evaluation_(*this, queries_, *sources_.windowOrderingSource),
      monitor_(executor_, clock_, *this, queries_, evaluation_, *sources_.windowOrderingSource,
               options.orderingCadence) {}

MascotTargetResolver::~MascotTargetResolver() {
  // The tasks go before what they use; the policy's classifications with them. A consumer still reading
  // is not left waiting.
  cancelTasks();
  policy_->cancelClassificationTasks();
  if (auto stream = continuation_.lock()) stream->finish();
}

boost::asio::awaitable<std::expected<MascotTargetResolutionEventStream, MascotTargetResolutionFailure>>
MascotTargetResolver::start() {
  auto self = shared_from_this();  // the resolver outlives its own start
  if (state_ != State::idle) co_return std::unexpected(Failure::alreadyStarted{});
  // Whoever lets the stream go, on whatever thread, stops the resolver on the main executor.
  auto stream = makeObservationStream<Event>(foundation::StreamBuffering::all(),
                                             postingTo(executor_, [weak = weak_from_this()] {
                                               if (auto resolver = weak.lock()) resolver->stop();
                                             }));
  continuation_ = stream;
  state_ = State::running;

  auto activations = co_await sources_.applicationSource->observeActivations();
  if (!activations) {
    if (co_await isCallerCancelled()) {
      stop();
      co_return stream;
    }
    tearDown();
    co_return std::unexpected(Failure::applicationActivation{std::move(activations).error()});
  }
  if (co_await isCallerCancelled()) {
    stop();
  } else {
    applicationTask_ = spawn(runApplicationInput(weak_from_this(), std::move(*activations)));
  }

  if (state_ == State::running) {
    auto spaces = co_await sources_.desktopSpaceSource->observeSpaceChanges();
    if (state_ == State::running) {
      if (co_await isCallerCancelled()) {
        stop();
      } else {
        desktopSpaceTask_ = spawn(runSpaceInput(weak_from_this(), std::move(spaces)));
      }
    }
  }

  if (state_ == State::running) {
    if (auto started = monitor_.start(); !started) {
      tearDown();
      co_return std::unexpected(std::move(started).error());
    }
  }
  co_return stream;
}

void MascotTargetResolver::stop() {
  if (state_ != State::running) return;
  tearDown();
}

void MascotTargetResolver::tearDown() {
  state_ = State::finished;
  cancelTasks();
  if (auto stream = continuation_.lock()) stream->finish();
  continuation_.reset();
}

void MascotTargetResolver::cancelTasks() {
  // Moved out first: a task being cancelled may be the one running this.
  auto application = std::exchange(applicationTask_, std::nullopt);
  auto activationEvaluation = std::exchange(activationEvaluationTask_, std::nullopt);
  auto desktopSpace = std::exchange(desktopSpaceTask_, std::nullopt);
  monitor_.stop();
  cancelFocusConnection();
}

foundation::OwnedTask<void> MascotTargetResolver::spawn(boost::asio::awaitable<void> body) {
  return startQueuedMainTask(executor_, std::move(body));
}

std::shared_ptr<MascotTargetResolver> MascotTargetResolver::unlessCancelled(const Weak& weak,
                                                                           const boost::asio::cancellation_state& task) {
  if (foundation::isCancelled(task)) return nullptr;
  return weak.lock();
}

void MascotTargetResolver::publish(Event event) {
  if (auto stream = continuation_.lock()) stream->yield(std::move(event));
}

std::optional<MascotTargetEvaluationContext> MascotTargetResolver::beginSelection(
    MascotTargetEvaluationTrigger trigger, std::optional<std::int32_t> frontmostProcessID,
    std::optional<WindowIdentity> targetIdentity) {
  if (lastSelectionSequence_ == kLastSequence) {
    finishWithFailure(Failure::selectionSequenceExhausted{selectionScopeID_});
    return std::nullopt;
  }
  if (lastEvaluationSequence_ == kLastSequence) {
    finishWithFailure(Failure::evaluationSequenceExhausted{evaluationScopeID_});
    return std::nullopt;
  }
  const MascotTargetEvaluationID evaluationID{foundation::Uuid::random(), evaluationScopeID_, ++lastEvaluationSequence_};
  const MascotSelectionID selectionID{foundation::Uuid::random(), selectionScopeID_, ++lastSelectionSequence_};
  const MascotTargetEvaluationContext context{evaluationID, selectionID, trigger};
  currentSelection_ = MascotSelectionContext{selectionID, frontmostProcessID, targetIdentity, context,
                                             Outcome::evaluating};
  publish(Event::evaluating{context});
  return context;
}

std::optional<MascotTargetEvaluationContext> MascotTargetResolver::beginEvaluation(
    MascotTargetEvaluationTrigger trigger) {
  if (!currentSelection_) {
    failTerminal(Failure::evaluationStateMissingBeforeSelection{trigger});
    return std::nullopt;
  }
  if (lastEvaluationSequence_ == kLastSequence) {
    finishWithFailure(Failure::evaluationSequenceExhausted{evaluationScopeID_});
    return std::nullopt;
  }
  const MascotTargetEvaluationContext context{
      {foundation::Uuid::random(), evaluationScopeID_, ++lastEvaluationSequence_}, currentSelection_->id, trigger};
  currentSelection_->evaluation = context;
  currentSelection_->outcome = Outcome::evaluating;
  publish(Event::evaluating{context});
  return context;
}

bool MascotTargetResolver::transitionOutcome(MascotEvaluationOutcome outcome,
                                             const MascotTargetEvaluationContext& context) {
  if (!currentSelection_) {
    publishTerminal(context, Failure::evaluationStateMissing{context});
    return true;
  }
  if (!isCurrentEvaluation(*currentSelection_, context)) {
    const auto current = currentSelection_->evaluation;
    publishTerminal(current, Failure::evaluationStateMismatch{current.id, context.id});
    return true;
  }
  currentSelection_->outcome = outcome;
  return false;
}

bool MascotTargetResolver::setSelectionTarget(WindowIdentity identity, const MascotTargetEvaluationContext& context) {
  if (currentSelection_ && isCurrentEvaluation(*currentSelection_, context)) {
    currentSelection_->targetIdentity = identity;
    return true;
  }
  publishTerminal(context, Failure::evaluationStateMissing{context});
  return false;
}

void MascotTargetResolver::publishTerminal(const MascotTargetEvaluationContext& context, Failure failure) {
  publish(Event::evaluationFailed{context, std::move(failure), Disposition::terminal});
  stop();
}

void MascotTargetResolver::publishUnavailable(const MascotTargetEvaluationContext& context,
                                              MascotTargetUnavailableReason reason,
                                              std::vector<WindowEvidence> evidence) {
  if (transitionOutcome(Outcome::unavailable, context)) return;
  publish(Event::unavailable{context, std::move(reason), std::move(evidence)});
}

void MascotTargetResolver::publishEvaluationFailed(const MascotTargetEvaluationContext& context, Failure failure,
                                                   MascotTargetEvaluationFailureDisposition disposition) {
  if (transitionOutcome(Outcome::failed, context)) return;
  publish(Event::evaluationFailed{context, std::move(failure), disposition});
}

void MascotTargetResolver::publishIncident(MascotTargetResolutionEvent incident) { publish(std::move(incident)); }

void MascotTargetResolver::failTerminal(Failure failure) {
  if (state_ != State::running) return;
  if (!currentSelection_) {
    publish(Event::failedBeforeSelection{std::move(failure)});
  } else if (const auto context = beginEvaluation(MascotTargetEvaluationTrigger::sourceFailure)) {
    publishEvaluationFailed(*context, std::move(failure), Disposition::terminal);
  }
  stop();
}

void MascotTargetResolver::finishWithFailure(Failure failure) {
  if (!currentSelection_) {
    publish(Event::failedBeforeSelection{std::move(failure)});
  } else {
    publishEvaluationFailed(currentSelection_->evaluation, std::move(failure), Disposition::terminal);
  }
  stop();
}

boost::asio::awaitable<std::expected<MascotWindowEligibilityDecision, MascotWindowEligibilityPolicyFailure>>
MascotTargetResolver::visualFrontmostDecision(std::int32_t processID, const OnScreenWindowOrderSnapshot& snapshot) {
  return policy_->visualFrontmostDecision(processID, snapshot);
}

boost::asio::awaitable<std::expected<MascotActiveSpaceEligibilityDecision, MascotWindowEligibilityPolicyFailure>>
MascotTargetResolver::activeSpaceDecision(std::int32_t processID, const OnScreenWindowOrderSnapshot& snapshot) {
  return policy_->activeSpaceDecision(processID, snapshot);
}

}  // namespace wayfern
