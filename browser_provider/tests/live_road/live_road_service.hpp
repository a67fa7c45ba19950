#pragma once
// For the live road's tests: the connected browser service on the road's broker.
#include <memory>
#include <string>

#include "browser_provider/service/core/connected_browser_service.hpp"

namespace browser_provider::live_road {

// The service with `subsystems`, a client of the broker `broker` admits, accepting the hosts of `team`.
inline std::unique_ptr<ConnectedBrowserService> liveRoadService(BrokerClientSettings broker, std::string team,
                                                                 BrowserServiceSubsystems subsystems) {
  BrowserServiceConfiguration configuration;
  configuration.broker = std::move(broker);
  configuration.signingTeamIdentifier = std::move(team);
  return std::make_unique<ConnectedBrowserService>(std::move(configuration), std::move(subsystems));
}

}  // namespace browser_provider::live_road
