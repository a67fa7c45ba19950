#include "app/home_settings/permission_guide/coordinator/permission_guide_presentation_coordinator.hpp"

#include "foundation/concurrency/forwarded_call.hpp"
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace wayfern {
namespace {

using GuideCompletion = PermissionGuidePresentationCompletion;
using GuideCoordinatorFailure = PermissionGuidePresentationCoordinatorFailure;
using GuideControllerEvent = WindowObservationControllerEvent;
using GuideDecision = PermissionGuideSnapshotPresentationDecision;

// The reason the panel is hidden with when the presentation ends other than by failing.
SurfaceHiddenReason hiddenReasonForGuideCompletion(const GuideCompletion& completion) {
  return std::visit(
      CaseVisitor{
          [](const GuideCompletion::userDismissed&) { return SurfaceHiddenReason::userClosed; },
          [](const GuideCompletion::replaced&) { return SurfaceHiddenReason::targetChanged; },
          [](const GuideCompletion::targetClosed&) { return SurfaceHiddenReason::targetUnavailable; },
          [](const GuideCompletion::targetProcessTerminated&) { return SurfaceHiddenReason::targetUnavailable; },
          [](const auto&) { return SurfaceHiddenReason::coordinatorStopped; },
      },
      completion.value);
}

PermissionGuideSurfaceIssue surfaceIssueForGuideFailure(const GuideCoordinatorFailure& failure) {
  using Issue = PermissionGuideSurfaceIssue;
  return std::visit(
      CaseVisitor{
          [](const GuideCoordinatorFailure::observationStart& f) -> Issue { return Issue::observation{f.failure}; },
          [](const GuideCoordinatorFailure::surface& f) -> Issue { return Issue::transition{f.error}; },
          [](const GuideCoordinatorFailure::snapshotPolicy& f) -> Issue { return Issue::snapshotPolicy{f.failure}; },
          [](const GuideCoordinatorFailure::placement& f) -> Issue { return Issue::placement{f.failure}; },
          [](const GuideCoordinatorFailure::presentation& f) -> Issue { return Issue::presentation{f.failure}; },
          [](const auto&) -> Issue {
            return Issue::attachment{SurfaceAttachmentError::targetNotConfigured{AttachedSurfaceKind::permissionGuide}};
          },
      },
      failure.value);
}

}  // namespace

std::shared_ptr<PermissionGuidePresentationCoordinator> PermissionGuidePresentationCoordinator::make(
    boost::asio::any_io_executor mainExecutor, PermissionGuideRequestID requestID,
    std::shared_ptr<WindowObservationController> controller, std::shared_ptr<PermissionGuideSurfaceModel> surface,
    PermissionGuideSnapshotPresentationPolicy snapshotPolicy, PermissionGuidePlacementPolicy placementPolicy,
    std::shared_ptr<PermissionGuidePresenting> presenter, CompletionHandler completionHandler) {
  return std::shared_ptr<PermissionGuidePresentationCoordinator>(new PermissionGuidePresentationCoordinator(
      std::move(mainExecutor), requestID, std::move(controller), std::move(surface), snapshotPolicy, placementPolicy,
      std::move(presenter), std::move(completionHandler)));
}

PermissionGuidePresentationCoordinator::PermissionGuidePresentationCoordinator(
    boost::asio::any_io_executor mainExecutor, PermissionGuideRequestID requestID,
    std::shared_ptr<WindowObservationController> controller, std::shared_ptr<PermissionGuideSurfaceModel> surface,
    PermissionGuideSnapshotPresentationPolicy snapshotPolicy, PermissionGuidePlacementPolicy placementPolicy,
    std::shared_ptr<PermissionGuidePresenting> presenter, CompletionHandler completionHandler)
    : executor_(std::move(mainExecutor)),
      requestID_(requestID),
      controller_(std::move(controller)),
      surface_(std::move(surface)),
      snapshotPolicy_(snapshotPolicy),
      placementPolicy_(placementPolicy),
      presenter_(std::move(presenter)),
      completionHandler_(std::move(completionHandler)) {}

boost::asio::awaitable<std::expected<void, PermissionGuidePresentationCoordinator::Failure>>
PermissionGuidePresentationCoordinator::start() {
  auto starting = foundation::awaitOn(executor_, startOnMain(shared_from_this()));
  co_return co_await std::move(starting);
}

boost::asio::awaitable<std::expected<void, PermissionGuidePresentationCoordinator::Failure>>
PermissionGuidePresentationCoordinator::startOnMain(std::shared_ptr<PermissionGuidePresentationCoordinator> self) {
  if (self->isRunning_ || self->isFinished_) co_return std::unexpected(Failure::alreadyStarted{});
  auto targeted = self->surface_->beginTarget(
      self->requestID_, WindowSnapshot::initial(self->controller_->observationID(), self->controller_->identity()));
  if (!targeted) co_return std::unexpected(Failure::surface{std::move(targeted).error()});

  auto events = co_await self->controller_->start();
  if (!events) {
    (void)self->surface_->fail(self->requestID_, PermissionGuideSurfaceIssue::observation{events.error()});
    co_return std::unexpected(Failure::observationStart{std::move(events).error()});
  }
  // Finished while the controller started: the presentation is over, and the dropped stream stops it.
  if (self->isFinished_) {
    self->controller_->stop();
    co_return std::expected<void, Failure>{};
  }
  self->isRunning_ = true;
  self->observationTask_.emplace(self->executor_, runEventLoop(self, std::move(*events)));
  co_return std::expected<void, Failure>{};
}

boost::asio::awaitable<void> PermissionGuidePresentationCoordinator::runEventLoop(
    std::weak_ptr<PermissionGuidePresentationCoordinator> weak, WindowObservationEventStream events) {
  for (;;) {
    std::optional<GuideControllerEvent> event;
    try {
      event = co_await events.next();
    } catch (const boost::system::system_error& error) {
      // Cancelled: the same as the stream's end.
      if (error.code() != boost::asio::error::operation_aborted) throw;
    }
    const auto self = weak.lock();
    if (!event) {
      if (self && self->isRunning_) self->finish(GuideCompletion::failed{Failure::observationEndedUnexpectedly{}});
      co_return;
    }
    if (!self || !self->isRunning_) co_return;
    self->handle(*event);
    if (!self->isRunning_) co_return;
  }
}

void PermissionGuidePresentationCoordinator::handle(const GuideControllerEvent& event) {
  if (!isRunning_) return;
  std::visit(
      CaseVisitor{
          [&](const GuideControllerEvent::snapshot& e) { evaluate(e.value); },
          [&](const GuideControllerEvent::targetGeometryInteraction&) { evaluateLatestSnapshot(); },
          [&](const GuideControllerEvent::applicationActivated& e) {
            isTargetApplicationActive_ = e.processID == controller_->identity().processID;
            evaluateLatestSnapshot();
          },
          [&](const GuideControllerEvent::targetClosed&) { finish(GuideCompletion::targetClosed{}); },
          [&](const GuideControllerEvent::processTerminated&) { finish(GuideCompletion::targetProcessTerminated{}); },
          [&](const GuideControllerEvent::supplementarySourceFailed&) {},
          [&](const GuideControllerEvent::supplementaryRecoveryExhausted&) {},
          [&](const GuideControllerEvent::failed& e) {
            finish(GuideCompletion::failed{Failure::observationStart{e.failure}});
          },
      },
      event.value);
}

void PermissionGuidePresentationCoordinator::evaluateLatestSnapshot() {
  if (!latestSnapshot_) return;
  const WindowSnapshot latest = *latestSnapshot_;
  evaluate(latest);
}

void PermissionGuidePresentationCoordinator::evaluate(const WindowSnapshot& snapshot) {
  if (!isRunning_) return;
  if (auto updated = surface_->updateSnapshot(snapshot); !updated) {
    finish(GuideCompletion::failed{Failure::surface{std::move(updated).error()}});
    return;
  }
  latestSnapshot_ = snapshot;
  auto decision = snapshotPolicy_.decision(snapshot, isTargetApplicationActive_);
  if (!decision) {
    finish(GuideCompletion::failed{Failure::snapshotPolicy{std::move(decision).error()}});
    return;
  }
  std::visit(CaseVisitor{
                 [&](const GuideDecision::awaiting&) { hideGuide(SurfaceHiddenReason::targetUnavailable); },
                 [&](const GuideDecision::hidden& d) { hideGuide(d.reason); },
                 [&](const GuideDecision::present& d) { presentGuide(d.geometry); },
                 [&](const GuideDecision::terminate& d) {
                   if (d.reason == PermissionGuideTerminationReason::targetClosed) {
                     finish(GuideCompletion::targetClosed{});
                   } else {
                     finish(GuideCompletion::targetProcessTerminated{});
                   }
                 },
             },
             decision->value);
}

void PermissionGuidePresentationCoordinator::presentGuide(const WindowGeometry& geometry) {
  auto frame = placementPolicy_.panelFrame(geometry);
  if (!frame) {
    finish(GuideCompletion::failed{Failure::placement{std::move(frame).error()}});
    return;
  }
  // An unchanged visible frame issues no command.
  if (const auto& current = surface_->directive();
      current && current->visibility.isVisible() && current->layout.frame == *frame) {
    return;
  }
  auto directive = surface_->present(*frame);
  if (!directive) {
    finish(GuideCompletion::failed{Failure::surface{std::move(directive).error()}});
    return;
  }
  apply(*directive);
}

void PermissionGuidePresentationCoordinator::hideGuide(SurfaceHiddenReason reason) {
  auto directive = surface_->hide(reason);
  if (!directive) {
    finish(GuideCompletion::failed{Failure::surface{std::move(directive).error()}});
    return;
  }
  if (*directive) apply(**directive);
}

void PermissionGuidePresentationCoordinator::apply(const PermissionGuideSurfaceDirective& directive) {
  if (auto applied = presenter_->applyDirective(directive); !applied) {
    finish(GuideCompletion::failed{Failure::presentation{std::move(applied).error()}});
  }
}

void PermissionGuidePresentationCoordinator::finish(Completion completion) {
  if (isFinished_) return;
  // The completion handler may let go of the last owner.
  const auto keepAlive = shared_from_this();
  isFinished_ = true;
  isRunning_ = false;
  observationTask_.reset();
  controller_->stop();
  if (const auto* failed = std::get_if<Completion::failed>(&completion.value)) {
    presenter_->closePanel();
    recordFailure(failed->failure);
  } else {
    hideForCompletion(hiddenReasonForGuideCompletion(completion));
    presenter_->closePanel();
    (void)surface_->end(requestID_);
  }
  if (auto handler = std::exchange(completionHandler_, nullptr)) handler(requestID_, completion);
}

void PermissionGuidePresentationCoordinator::hideForCompletion(SurfaceHiddenReason reason) {
  auto directive = surface_->hide(reason);
  if (directive && *directive) (void)presenter_->applyDirective(**directive);
}

void PermissionGuidePresentationCoordinator::recordFailure(const Failure& failure) {
  (void)surface_->fail(requestID_, surfaceIssueForGuideFailure(failure));
}

}  // namespace wayfern
