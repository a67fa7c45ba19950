#pragma once
// The browser service the provider's modes run on: the connected service built from the settings the
// entry read, with the subsystems this build has behind its routing.
#include <memory>
#include <string>

#include "browser_provider/entry/provider_environment.hpp"
#include "browser_provider/service/core/connected_browser_service.hpp"

namespace browser_provider {

BrowserServiceConfiguration browserServiceConfiguration(const BrowserServiceSettings& settings,
                                                        std::string signingTeamIdentifier);

// `signingTeamIdentifier`: the team of the package's signing key, which our native host's records name.
std::shared_ptr<ConnectedBrowserService> makeConnectedBrowserService(const BrowserServiceSettings& settings,
                                                                     std::string signingTeamIdentifier);

}  // namespace browser_provider
