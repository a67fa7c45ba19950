#pragma once
// Giving back what a client holds: at the end of its connection (every target) or when it invalidates
// one target. Nothing fails; the only report is a diagnostic line when a removed clipboard binding still
// had answers in flight in its page, whose outcome is then unknown.
#include <chrono>
#include <optional>

#include "browser_provider/broker/broker_client_resources.hpp"
#include "browser_provider/broker/broker_host_connections.hpp"

namespace browser_provider {

// The time every host step of one release shares.
inline constexpr std::chrono::seconds kBrokerReleaseBudget{2};

// Bindings first, then (at the end of the connection) the virtual clipboard emptied, then subscriptions
// and leases under one deadline; a lease counted N times is released N times.
void releaseClientResources(BrowserConnectionBrokerClientResources& resources,
                            const std::optional<BrowserConnectionBrokerTarget>& target,
                            BrokerHostConnections& connections, int diagnostics);

}  // namespace browser_provider
