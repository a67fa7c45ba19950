#include "app/companion/runtime/companion_application_shutdown.hpp"

#include <algorithm>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"

namespace wayfern {

namespace {

using Item = CompanionApplicationShutdownItem;

// The close steps, in their order, each failure ending them.
boost::asio::awaitable<Item> closeForShutdown(CompanionActivationController& controller,
                                              const CompanionActivationID& activationID) {
  const auto failed = [&](const CompanionActivationControllerFailure& failure) {
    return Item::failed{activationID, failure};
  };
  if (auto begun = co_await controller.beginTermination(activationID,
                                                        // co_await-temporary: trivial
                                                        CompanionActivationTerminationReason::applicationShutdown{});
      !begun) {
    co_return failed(begun.error());
  }
  auto host = co_await controller.hostForTermination(activationID);
  if (!host) co_return failed(host.error());
  const auto geometry = co_await controller.stopHost(*host);
  if (!geometry) co_return failed(geometry.error());
  if (auto finished = co_await controller.finishTerminatedActivation(activationID); !finished) {
    co_return failed(finished.error());
  }
  co_return Item::closed{activationID, CompanionActivationCloseOutcome::of(*geometry)};
}

}  // namespace

boost::asio::awaitable<std::vector<CompanionApplicationShutdownItem>> shutDownCompanionApplication(
    CompanionActivationController& controller, CompanionActivationRegistry& registry, foundation::Clock& clock,
    foundation::Clock::Duration budget) {
  controller.beginApplicationShutdown();
  const auto drain = co_await controller.waitForInFlightLifecycleOperationsToDrain(clock, budget);
  auto claims = co_await registry.allClaims();
  // A UUID's byte order is the order of its upper-case text.
  std::ranges::sort(claims, {}, [](const CompanionActivationClaim& claim) { return claim.activationID.rawValue; });

  std::vector<Item> items;
  items.reserve(claims.size());
  for (auto& claim : claims) {
    const bool stillRunning = std::ranges::find(drain.unresolved, claim.activationID) != drain.unresolved.end();
    if (stillRunning || !std::holds_alternative<CompanionActivationClaimLifecycle::active>(claim.lifecycle.value)) {
      items.push_back(Item::unresolved{std::move(claim)});
    } else {
      items.push_back(co_await closeForShutdown(controller, claim.activationID));
    }
  }
  co_return items;
}

}  // namespace wayfern
