// While the overlay is placed, the coordinator checks at a fixed cadence whether another window covers
// it: only a confirmed occluder hides it; when a check cannot tell, the overlay shows.
#include <exception>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"
#include "app/companion/mascot_presentation/coordinator/mascot_task_cancellation.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using OcclusionDecision = MascotOverlayOcclusionDecision;

}  // namespace

void MascotPresentationCoordinator::startOcclusionMonitoring() {
  if (!isRunning() || occlusion_.task) return;
  occlusion_.task.emplace(executor_, runOcclusionMonitoring(weak_from_this()));
}

void MascotPresentationCoordinator::stopOcclusionMonitoring() {
  occlusion_.proposal.reset();
  occlusion_.activeOcclusion.reset();
  occlusion_.visibleProposalID.reset();
  releaseTask(occlusion_.task);
}

boost::asio::awaitable<void> MascotPresentationCoordinator::runOcclusionMonitoring(WeakCoordinator weak) {
  for (;;) {
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
    auto self = weak.lock();
    if (!self || !self->isRunning()) co_return;
    if (!self->occlusion_.proposal) {
      self->releaseTask(self->occlusion_.task);
      co_return;
    }
    try {
      co_await self->checkOverlayOcclusion();
    } catch (const boost::system::system_error& error) {
      if (isTaskCancellation(error)) co_return;
      throw;
    }
    foundation::Clock& clock = self->clock_;
    const auto interval =
        std::chrono::duration_cast<foundation::Clock::Duration>(self->given_.overlayOcclusionCadence.interval);
    self.reset();
    // Measured from the end of the check.
    bool clockFailed = false;
    try {
      co_await clock.sleepUntilContinuous(clock.continuousNow() + interval);
    } catch (const boost::system::system_error& error) {
      if (isTaskCancellation(error)) co_return;
      clockFailed = true;
    } catch (const std::exception&) {
      clockFailed = true;
    }
    if (clockFailed) {
      if (auto failing = weak.lock()) failing->fail(Failure::overlayOcclusionClockFailure{});
      co_return;
    }
  }
}

boost::asio::awaitable<void> MascotPresentationCoordinator::checkOverlayOcclusion() {
  if (!occlusion_.proposal) co_return;
  const foundation::Uuid generation = resolution_.generationID;
  auto order =
      co_await given_.overlayOcclusionSource->queryOnScreenOrder(given_.overlayOcclusionCadence.interval, false);
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state) || !isRunning() ||
      resolution_.generationID != generation || !occlusion_.proposal) {
    co_return;
  }
  const MascotOverlayOcclusionProposal proposal = *occlusion_.proposal;
  if (!order) {
    showCurrentProposalAfterUnclearCheck(proposal.id);
    co_return;
  }
  auto topology = given_.overlayOcclusionTopologyProvider->currentTopology();
  if (!topology) {
    showCurrentProposalAfterUnclearCheck(proposal.id);
    co_return;
  }
  auto decision = co_await given_.overlayOcclusionPolicy.evaluate(proposal, *order, *topology);
  if (!isOcclusionProposalCurrent(proposal.id)) co_return;
  if (decision) {
    if (const auto* occluded = std::get_if<OcclusionDecision::occluded>(&decision->value)) {
      occlusion_.activeOcclusion = occluded->occlusion;
      hideOverlay(SurfaceHiddenReason::overlayOccluded, MascotConditionalVisibility::visible{}, true);
      co_return;
    }
  }
  // Clear, unknown or a failed evaluation: the overlay shows.
  showCurrentProposalAfterUnclearCheck(proposal.id);
}

bool MascotPresentationCoordinator::isOcclusionProposalCurrent(const foundation::Uuid& proposalID) const {
  return isRunning() && occlusion_.proposal && occlusion_.proposal->id == proposalID;
}

void MascotPresentationCoordinator::showCurrentProposalAfterUnclearCheck(const foundation::Uuid& proposalID) {
  if (!isOcclusionProposalCurrent(proposalID)) return;
  occlusion_.activeOcclusion.reset();
  const MascotOverlayOcclusionProposal proposal = *occlusion_.proposal;
  showOverlayProposal(proposal);
}

}  // namespace wayfern
