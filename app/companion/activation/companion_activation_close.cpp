#include <optional>
#include <utility>

#include "app/companion/activation/companion_activation_controller.hpp"

namespace wayfern {
namespace {

using Failure = CompanionActivationControllerFailure;
using Request = CompanionCoordinatorTerminationRequest;

}  // namespace

CompanionActivationController::Awaited<CompanionActivationCloseOutcome> CompanionActivationController::close(
    CompanionActivationID activationID, CompanionActivationTerminationReason reason) {
  if (auto begun = co_await beginTermination(activationID, std::move(reason)); !begun) {
    co_return std::unexpected(std::move(begun.error()));
  }
  auto host = co_await hostForTermination(activationID);
  if (!host) co_return std::unexpected(std::move(host.error()));
  auto geometry = co_await stopHost(std::move(*host));
  if (!geometry) co_return std::unexpected(std::move(geometry.error()));
  // A failure here is the close's; what the stop did to the geometry is dropped then.
  if (auto finished = co_await finishTerminatedActivation(activationID); !finished) {
    co_return std::unexpected(std::move(finished.error()));
  }
  co_return CompanionActivationCloseOutcome::of(*geometry);
}

CompanionActivationController::Awaited<void> CompanionActivationController::handleCoordinatorTermination(
    CompanionActivationID activationID, CompanionCoordinatorTerminationRequest request) {
  const bool coordinatorFailed = request == Request::coordinatorFailed;
  const CompanionActivationTerminationReason reason =
      coordinatorFailed ? CompanionActivationTerminationReason{CompanionActivationTerminationReason::coordinatorFailed{}}
                        : CompanionActivationTerminationReason{CompanionActivationTerminationReason::targetUnavailable{}};
  if (auto begun = co_await beginTermination(activationID, reason); !begun) {
    co_return std::unexpected(std::move(begun.error()));
  }
  auto host = co_await hostForTermination(activationID);
  if (!host) co_return std::unexpected(std::move(host.error()));
  if (coordinatorFailed) co_return co_await finishCoordinatorFailure(*host);
  co_return co_await finishTargetTermination(*host, request == Request::targetProcessTerminated
                                                        // co_await-temporary: trivial
                                                        ? CompanionTargetTerminationEvidence::processTerminated
                                                        : CompanionTargetTerminationEvidence::windowClosed);
}

CompanionActivationController::Awaited<void> CompanionActivationController::beginTermination(
    CompanionActivationID activationID, CompanionActivationTerminationReason reason) {
  auto begun = co_await registry_.beginTermination(activationID, std::move(reason));
  if (!begun) co_return std::unexpected(Failure::registry(std::move(begun.error())));
  co_return std::expected<void, Failure>{};
}

CompanionActivationController::Awaited<std::shared_ptr<CompanionHost>> CompanionActivationController::hostForTermination(
    CompanionActivationID activationID) {
  auto host = hosts_.host(activationID);
  if (!host) {
    co_return std::unexpected(co_await failAfterRecording(activationID, CompanionCleanupFailureKind::hostMissing,
                                                          Failure::hostCollection(std::move(host.error()))));
  }
  co_return std::move(*host);
}

CompanionActivationController::Awaited<CompanionCloseGeometryOutcome> CompanionActivationController::stopHost(
    std::shared_ptr<CompanionHost> host) {
  auto stopped = co_await host->stop();
  if (!stopped) {
    co_return std::unexpected(co_await failAfterRecording(
        host->claimIdentity().activationID, CompanionCleanupFailureKind::panelCleanup,
        Failure::host(std::move(stopped.error()))));
  }
  co_return std::move(*stopped);
}

CompanionActivationController::Awaited<void> CompanionActivationController::finishTargetTermination(
    const Host& host, CompanionTargetTerminationEvidence evidence) {
  const auto& claim = host->claimIdentity();
  // Kept for after the release: a full proof store must not keep the companion open.
  auto proof = co_await closedWindowProofStore_.recordClosedWindowProof(claim.window);
  if (auto stopped = co_await host->stopForTermination(evidence); !stopped) {
    co_return std::unexpected(co_await failAfterRecording(claim.activationID, CompanionCleanupFailureKind::panelCleanup,
                                                          Failure::host(std::move(stopped.error()))));
  }
  if (auto finished = co_await finishTerminatedActivation(claim.activationID); !finished) {
    co_return std::unexpected(std::move(finished.error()));
  }
  if (!proof) co_return std::unexpected(Failure::closedWindowProof(std::move(proof.error())));
  co_return std::expected<void, Failure>{};
}

CompanionActivationController::Awaited<void> CompanionActivationController::finishCoordinatorFailure(const Host& host) {
  const auto activationID = host->claimIdentity().activationID;
  if (auto taken = host->takeCoordinatorFailure(); !taken) {
    co_return std::unexpected(co_await failAfterRecording(activationID, CompanionCleanupFailureKind::coordinatorFailure,
                                                          Failure::host(std::move(taken.error()))));
  }
  if (std::optional<CompanionPresentationFailure> cleanup = host->coordinator()->cleanupFailure()) {
    // The claim stays cleanupFailed and the host stays installed, holding the window for the run; the
    // failure is reported so that the request entry keeps why.
    co_return std::unexpected(co_await failAfterRecording(activationID, CompanionCleanupFailureKind::coordinatorFailure,
                                                          Failure::coordinatorCleanup(std::move(*cleanup))));
  }
  co_return co_await finishTerminatedActivation(activationID);
}

}  // namespace wayfern
