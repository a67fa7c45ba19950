// The only places where the coordinator makes the mascot's overlay appear or disappear: the surface
// model issues each directive with the next command, the presenter applies it. None of these waits.
#include <utility>

#include "app/companion/mascot_presentation/coordinator/mascot_hidden_reasons.hpp"
#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"
#include "app/companion/mascot_presentation/mascot_overlay_layout_inputs.hpp"

namespace wayfern {
namespace {

using Visibility = MascotConditionalVisibility;

}  // namespace

bool MascotPresentationCoordinator::applyToPresenter(const MascotSurfaceDirective& directive) {
  if (auto applied = given_.overlayPresenter->applyDirective(directive); !applied) {
    fail(Failure::overlayPresentation{applied.error()});
    return false;
  }
  return true;
}

bool MascotPresentationCoordinator::hideOverlay(SurfaceHiddenReason reason,
                                                MascotConditionalVisibility conditionalVisibility,
                                                bool keepsOcclusionMonitoring) {
  // Only the occlusion check hides with monitoring kept: that is what shows the overlay again.
  if (!keepsOcclusionMonitoring) stopOcclusionMonitoring();
  occlusion_.visibleProposalID.reset();
  auto hidden = given_.surface->makeHiddenDirective(reason);
  if (!hidden) {
    fail(Failure::surfaceTransition{hidden.error()});
    return false;
  }
  if (*hidden && !applyToPresenter(**hidden)) return false;
  setConditionalVisibility(std::move(conditionalVisibility));
  return true;
}

MascotPresentationCoordinator::PresentOutcome MascotPresentationCoordinator::presentOverlay(
    const MascotPresentationTarget& target, const WindowSnapshot& snapshot) {
  const auto fullscreen = targetIsFullscreen(snapshot);
  if (!fullscreen) {
    fail(fullscreen.error());
    return PresentOutcome::stopped;
  }
  const bool hasTopEdgeImage = given_.appearance->selection().topEdgeAssetName.has_value();
  auto request = overlayLayoutRequest(*fullscreen, target, hasTopEdgeImage, *given_.managedDisplaySource,
                                      *given_.overlayOcclusionTopologyProvider);
  if (!request) return handleOverlayLayoutFailure(request.error(), target, snapshot);
  auto layout = given_.overlayLayoutPolicy.computeLayout(*request);
  if (!layout) return handleOverlayLayoutFailure(layout.error(), target, snapshot);

  if (!performSurfaceTransition([&](MascotSurfaceModel& surface) { return surface.presentTarget(target, snapshot); })) {
    return PresentOutcome::stopped;
  }
  if (const auto suppression = given_.conditionalVisibilityPolicy.suppression(*fullscreen, layout->pose)) {
    const bool hidden = hideOverlay(surfaceHiddenReason(*suppression), Visibility::hidden{*suppression}, false);
    return hidden ? PresentOutcome::shown : PresentOutcome::stopped;
  }

  const SurfaceLayerIntent layer =
      layout->boundary.isTopConstrained ? SurfaceLayerIntent::screenEdgeOverlay : SurfaceLayerIntent::floatingOverlay;
  MascotOverlayOcclusionProposal proposal{foundation::Uuid::random(), target, *layout, layer,
                                          SurfaceInteractionIntent::interactiveWithoutApplicationActivation};
  occlusion_.proposal = proposal;
  startOcclusionMonitoring();
  // Still covered by the window the last check found: stays hidden until a check finds it clear.
  if (const auto& active = occlusion_.activeOcclusion;
      active && active->targetIdentity == target.snapshotToken.identity) {
    const auto meeting = layout->layout.frame.rawValue.intersection(active->occludingFrame.rawValue);
    if (meeting && meeting->width > 0 && meeting->height > 0) return PresentOutcome::shown;
  }
  occlusion_.activeOcclusion.reset();
  return showOverlayProposal(proposal) ? PresentOutcome::shown : PresentOutcome::stopped;
}

MascotPresentationCoordinator::PresentOutcome MascotPresentationCoordinator::handleOverlayLayoutFailure(
    const MascotOverlayLayoutFailure& failure, const MascotPresentationTarget& target, const WindowSnapshot& snapshot) {
  if (!hideOverlay(SurfaceHiddenReason::targetUnavailable, Visibility::visible{}, false))
    return PresentOutcome::stopped;
  performSurfaceTransition([&](MascotSurfaceModel& surface) {
    return surface.markUnavailable(target.evaluation, MascotPresentationUnavailableReason::overlayLayout{failure},
                                   overlayLayoutFailureEvidence(failure, target), snapshot);
  });
  if (!isRunning()) return PresentOutcome::stopped;
  recordRecoveryIssue(MascotPresentationRecoveryIssue::layout{failure});
  return PresentOutcome::layoutUnavailable;
}

bool MascotPresentationCoordinator::showOverlayProposal(const MascotOverlayOcclusionProposal& proposal) {
  if (occlusion_.visibleProposalID == proposal.id) return true;
  auto visible =
      given_.surface->makeVisibleDirective(proposal.layoutOutput.layout.frame, proposal.layer, proposal.interaction);
  if (!visible) {
    fail(Failure::surfaceTransition{visible.error()});
    return false;
  }
  if (!applyToPresenter(*visible)) return false;
  setConditionalVisibility(Visibility::visible{});
  occlusion_.visibleProposalID = proposal.id;
  return true;
}

MascotPresentationCoordinatorFailure MascotPresentationCoordinator::discardOverlayAfterFailure(Failure failure) {
  if (auto removed = given_.overlayPresenter->removeOverlay(); !removed) {
    return Failure::overlayDiscardFailed(std::move(failure), removed.error());
  }
  return failure;
}

bool MascotPresentationCoordinator::failSelection(const MascotTargetEvaluationContext& evaluation,
                                                  MascotSurfaceIssue issue) {
  if (!hideOverlay(hiddenReasonForSurfaceIssue(issue), Visibility::visible{}, false)) return false;
  if (auto failed = given_.surface->failEvaluation(evaluation, issue); !failed) {
    fail(Failure::surfaceTransition{failed.error()});
    return false;
  }
  recordRecoveryIssue(MascotPresentationRecoveryIssue::selection{std::move(issue)});
  return true;
}

}  // namespace wayfern
