#pragma once
// The turn-source service's resolver as the agent runtime gives it: the runtime bus's answer for the turn,
// asked with the runtime generation of the launch that created the service. Unavailable answers keep
// their reason ("sourceResolverNotAttached" while no bus is attached); an available source becomes the
// service's source (browserTurnSourceOf). Never fails and has no time-out of its own.
#include <memory>

#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/shared_values/agent_browser_turn_source_resolving.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

// The source as the browser program provider is given it: the activation as lower-case UUID text, and a
// Chrome distribution named by its application identifier ("com.google.chrome.for.testing" for a window
// of "chromium"), as the provider names them; any other application by its desktop identity.
BrowserTurnSource browserTurnSourceOf(const AgentBrowserTurnSource& source);

MacOSBrowserTurnSourceServiceConfiguration::Resolver browserTurnSourceResolverOver(
    std::shared_ptr<AgentBrowserTurnSourceResolving> resolving, AgentRuntimeGeneration generation);

}  // namespace wayfern
