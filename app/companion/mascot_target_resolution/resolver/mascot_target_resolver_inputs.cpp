// The resolver's application and space input: activations, terminations and space changes, each opening a
// new selection or a new evaluation of the current one.
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver.hpp"

namespace wayfern {
namespace {

using Failure = MascotTargetResolutionFailure;
using Trigger = MascotTargetEvaluationTrigger;
using Reason = MascotTargetUnavailableReason;
using Request = MascotTargetEvaluationRequest;

}  // namespace

boost::asio::awaitable<void> MascotTargetResolver::runApplicationInput(
    Weak weak, ObservationStream<ApplicationActivationEvent> stream) {
  for (;;) {
    auto event = co_await stream->next();
    auto self = unlessCancelled(weak, co_await boost::asio::this_coro::cancellation_state);
    if (!self) co_return;
    if (!event) {
      self->failTerminal(Failure::inputStreamEndedUnexpectedly{MascotTargetInputStream::applicationActivation{}});
      co_return;
    }
    if (self->isRunning()) self->handleActivation(*event);
  }
}

void MascotTargetResolver::handleActivation(const ApplicationActivationEvent& event) {
  std::visit(CaseVisitor{
                 [this](const ApplicationActivationEvent::activated& activated) {
                   handleActivated(activated.processID, activated.evidence);
                 },
                 [this](const ApplicationActivationEvent::terminated& terminated) {
                   handleTerminated(terminated.processID, terminated.evidence);
                 },
                 [this](const ApplicationActivationEvent::sourceFailed& failed) {
                   failTerminal(Failure::applicationActivation{failed.failure});
                 },
             },
             event.value);
}

void MascotTargetResolver::forgetFocusAndOrder() {
  cancelFocusConnection();
  currentFocusedWindow_.reset();
  queries_.setMonitorState(MascotOrderingMonitorState::awaitingCandidate{});
}

void MascotTargetResolver::adoptApplication(std::int32_t processID, WindowEvidence evidence,
                                            MascotTargetApplicationBasis basis) {
  const bool sameApplication = currentApplication_ && currentApplication_->processID == processID;
  if (sameApplication) {
    policy_->invalidateUnconfirmedClassifications();
  } else {
    forgetFocusAndOrder();
    policy_->resetClassificationScope();
  }
  currentApplication_ = MascotFrontmostApplicationContext{processID, std::move(evidence), std::move(basis)};
}

void MascotTargetResolver::handleActivated(std::int32_t processID, const WindowEvidence& evidence) {
  auto previousEvaluation = std::exchange(activationEvaluationTask_, std::nullopt);
  const bool sameApplication = currentApplication_ && currentApplication_->processID == processID;
  adoptApplication(processID, evidence, MascotTargetApplicationBasis::workspace{processID});
  const auto context = sameApplication ? beginEvaluation(Trigger::frontmostApplicationReaffirmed)
                                       : beginSelection(Trigger::frontmostApplicationChanged, processID, std::nullopt);
  if (!context) return;
  if (policy_->isExcluded(processID)) {
    publishUnavailable(*context, Reason::frontmostApplicationExcluded{processID}, {evidence});
    return;
  }
  cancelFocusConnection();
  currentFocusedWindow_.reset();
  activationEvaluationTask_ = spawn(runActivationEvaluation(weak_from_this(), *currentApplication_, *context));
}

boost::asio::awaitable<void> MascotTargetResolver::runActivationEvaluation(
    Weak weak, MascotFrontmostApplicationContext application, MascotTargetEvaluationContext context) {
  {
    auto self = unlessCancelled(weak, co_await boost::asio::this_coro::cancellation_state);
    if (!self) co_return;
    // Made here, awaited without holding the resolver: the evaluation ends quietly if it goes.
    auto evaluating = self->evaluation_.evaluateEventDriven(application, Request::existing{context}, {});
    self.reset();
    co_await std::move(evaluating);
  }
  auto self = unlessCancelled(weak, co_await boost::asio::this_coro::cancellation_state);
  if (!self || !self->isRunning()) co_return;
  const auto& current = self->currentApplication_;
  const bool stillCurrent = current && current->processID == application.processID && self->currentSelection_ &&
                            self->currentSelection_->evaluation.id == context.id &&
                            !self->policy_->isExcluded(application.processID);
  if (stillCurrent) self->startFocusConnection(application.processID, context);
}

void MascotTargetResolver::handleTerminated(std::int32_t processID, const WindowEvidence& evidence) {
  if (!currentApplication_ || currentApplication_->processID != processID) return;
  auto previousEvaluation = std::exchange(activationEvaluationTask_, std::nullopt);
  forgetFocusAndOrder();
  currentApplication_.reset();
  // The classification scope stays: the next activation decides.
  if (const auto context = beginSelection(Trigger::frontmostApplicationTerminated, std::nullopt, std::nullopt)) {
    publishUnavailable(*context, Reason::frontmostApplicationTerminated{processID}, {evidence});
  }
}

boost::asio::awaitable<void> MascotTargetResolver::runSpaceInput(Weak weak,
                                                                 ObservationStream<DesktopSpaceChangeEvent> stream) {
  for (;;) {
    auto event = co_await stream->next();
    auto self = unlessCancelled(weak, co_await boost::asio::this_coro::cancellation_state);
    if (!self) co_return;
    if (!event) {
      self->failTerminal(Failure::inputStreamEndedUnexpectedly{MascotTargetInputStream::desktopSpace{}});
      co_return;
    }
    if (!self->isRunning()) continue;
    // A space change is handled completely, its evaluation included, before the next one is taken.
    auto evaluating = self->handleSpaceChange(*event);
    self.reset();
    if (evaluating) co_await std::move(*evaluating);
  }
}

std::optional<boost::asio::awaitable<void>> MascotTargetResolver::handleSpaceChange(
    const DesktopSpaceChangeEvent& event) {
  if (const auto* failed = std::get_if<DesktopSpaceChangeEvent::sourceFailed>(&event.value)) {
    failTerminal(Failure::desktopSpace{failed->failure});
    return std::nullopt;
  }
  const auto& changed = std::get<DesktopSpaceChangeEvent::changed>(event.value);
  const auto& spaceEvidence = changed.evidence;
  if (const auto* none = std::get_if<DesktopSpaceFrontmostApplicationReading::unavailable>(
          &changed.frontmostApplication.value)) {
    forgetFocusAndOrder();
    policy_->resetClassificationScope();
    currentApplication_.reset();
    if (const auto context = beginSelection(Trigger::activeSpaceChanged, std::nullopt, std::nullopt)) {
      publishUnavailable(*context, Reason::noFrontmostApplication{}, {none->evidence, spaceEvidence});
    }
    return std::nullopt;
  }
  const auto& reading = std::get<DesktopSpaceFrontmostApplicationReading::available>(changed.frontmostApplication.value);
  const bool sameApplication = currentApplication_ && currentApplication_->processID == reading.processID;
  adoptApplication(reading.processID, reading.evidence, MascotTargetApplicationBasis::workspace{reading.processID});
  std::optional<Request> request;
  if (sameApplication) {
    request = Request::trigger{Trigger::activeSpaceChanged};
  } else if (const auto context = beginSelection(Trigger::activeSpaceChanged, reading.processID, std::nullopt)) {
    request = Request::existing{*context};
  } else {
    return std::nullopt;
  }
  if (policy_->isExcluded(reading.processID)) {
    if (const auto context = evaluation_.obtainEvaluation(*request)) {
      publishUnavailable(*context, Reason::frontmostApplicationExcluded{reading.processID},
                         {reading.evidence, spaceEvidence});
    }
    return std::nullopt;
  }
  return evaluation_.evaluateActiveSpace(*currentApplication_, std::move(*request), spaceEvidence);
}

}  // namespace wayfern
