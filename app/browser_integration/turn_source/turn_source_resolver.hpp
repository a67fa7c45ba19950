#pragma once
// The turn-source service's resolver as the agent runtime gives it: the runtime bus's answer for the turn,
// asked with the runtime generation of the launch that created the service. Unavailable answers keep
// their reason ("sourceResolverNotAttached" while no bus is attached); an available source is copied
// with its activation as lower-case UUID text. Never fails and has no time-out of its own.
#include <memory>

#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/shared_values/agent_browser_turn_source_resolving.hpp"
#include "app/shared_values/uuid_identifiers.hpp"

namespace wayfern {

MacOSBrowserTurnSourceServiceConfiguration::Resolver browserTurnSourceResolverOver(
    std::shared_ptr<AgentBrowserTurnSourceResolving> resolving, AgentRuntimeGeneration generation);

}  // namespace wayfern
