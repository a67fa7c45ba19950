#pragma once
// Opening a companion for a window, as both entry points do it: a new activation ID, the window's
// recovery descriptor and application name, the target, the binding the store holds for this window
// (revised to this instance) for its thread, the request, and the activation. Main thread only.
#include <boost/asio/awaitable.hpp>
#include <expected>

#include "app/companion/entry_points/companion_entry_point_failures.hpp"
#include "app/companion/entry_points/companion_entry_services.hpp"
#include "app/companion/registry/companion_activation_claim.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"

namespace wayfern {

// The claim as the activation committed it.
boost::asio::awaitable<std::expected<CompanionActivationClaim, CompanionWindowOpeningFailure>> openCompanionForWindow(
    const CompanionEntryServices& services, WindowIdentity window, WindowObservationID observationID,
    CompanionInitialTargetActivationPolicy policy);

}  // namespace wayfern
