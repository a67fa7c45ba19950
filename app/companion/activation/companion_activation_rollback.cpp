#include <optional>
#include <utility>

#include "app/companion/activation/companion_activation_controller.hpp"

namespace wayfern {
namespace {

using RollbackFailure = CompanionActivationRollbackFailure;
using RollbackOutcome = std::expected<void, RollbackFailure>;

std::unexpected<RollbackFailure> refusedByRegistry(CompanionActivationRegistryError error) {
  return std::unexpected(RollbackFailure::registry(std::move(error)));
}

}  // namespace

CompanionActivationController::Rollback CompanionActivationController::rollBackReservation(
    CompanionActivationID activationID) {
  if (auto begun = co_await beginRollback(activationID); !begun) co_return begun;
  co_return co_await finishRollback(activationID, false);
}

CompanionActivationController::Rollback CompanionActivationController::rollBackUnstartedHost(const Host& host,
                                                                                           bool installed) {
  // Cancels the host's browser preparation and ends its item with "host-cancelled-before-start".
  if (auto cancelled = host->cancelBeforeStart(); !cancelled) {
    co_return std::unexpected(RollbackFailure::host(std::move(cancelled.error())));
  }
  const auto activationID = host->claimIdentity().activationID;
  if (auto begun = co_await beginRollback(activationID); !begun) co_return begun;
  co_return co_await finishRollback(activationID, installed);
}

CompanionActivationController::Rollback CompanionActivationController::rollBackFailedStart(const Host& host) {
  const auto activationID = host->claimIdentity().activationID;
  if (auto begun = co_await beginRollback(activationID); !begun) co_return begun;
  if (host->coordinator()->cleanupFailure()) {
    // The panel could not be cleaned up: the claim keeps the window and the host stays installed.
    auto recorded = co_await recordCleanupFailure(activationID, CompanionCleanupFailureKind::panelCleanup);
    if (!recorded) co_return refusedByRegistry(std::move(recorded.error()));
    co_return RollbackOutcome{};
  }
  co_return co_await finishRollback(activationID, true);
}

CompanionActivationController::Rollback CompanionActivationController::beginRollback(
    const CompanionActivationID& activationID) {
  // co_await-temporary: trivial
  auto begun = co_await registry_.beginTermination(activationID, CompanionActivationTerminationReason::activationFailed{});
  if (!begun) co_return refusedByRegistry(std::move(begun.error()));
  co_return RollbackOutcome{};
}

CompanionActivationController::Rollback CompanionActivationController::finishRollback(
    const CompanionActivationID& activationID, bool hostInstalled) {
  if (auto ready = co_await registry_.markCleanupReady(activationID); !ready) {
    co_return refusedByRegistry(std::move(ready.error()));
  }
  if (hostInstalled) {
    if (auto removed = hosts_.removeHost(activationID); !removed) {
      auto recorded = co_await recordCleanupFailure(activationID, CompanionCleanupFailureKind::panelCleanup);
      if (!recorded) co_return refusedByRegistry(std::move(recorded.error()));
      co_return std::unexpected(RollbackFailure::hostCollection(std::move(removed.error())));
    }
  }
  if (auto finished = co_await registry_.finishCleanup(activationID); !finished) {
    co_return refusedByRegistry(std::move(finished.error()));
  }
  co_return RollbackOutcome{};
}

}  // namespace wayfern
