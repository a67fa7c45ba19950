#include "browser_provider/broker/broker_mode.hpp"

#include <optional>

#include "browser_provider/broker/broker_connection_maintenance.hpp"
#include "browser_provider/broker/broker_operations.hpp"

namespace browser_provider {
namespace {

using Scan = std::expected<CorvaneZurireviBrowserDiscoveryScan, BrowserProgramFailure>;

}  // namespace

std::expected<void, BrowserProgramFailure> runBrowserConnectionBroker(
    const platform::Environment& environment, BrokerOutputs outputs,
    const wayfern::ExecutableIdentityCheck& identityCheck) {
  auto settings = brokerSettingsFromEnvironment(environment, BrokerProcessIdentity::current());
  if (!settings) return std::unexpected(std::move(settings.error()));
  // Without a readable manifest no host passes the peer check; records then name a team nobody has.
  const std::string team = identityCheck.signingTeam("browser-connection-broker").value_or("");
  const CorvaneZurireviBrowserHostProcessLivenessReader liveness;
  std::optional<CorvaneZurireviBrowserDiscoveryStore> store;
  if (auto location = native_host_discovery::defaultDiscoveryLocation(platform::ApplicationLocations(environment))) {
    store.emplace(std::move(*location), team, liveness);
  }
  const auto scan = [&store]() -> Scan {
    if (store) return store->loadRecords();
    // No home to find the records in: every pass fails, and says why.
    return std::unexpected(BrowserProgramFailure::discoveryDirectoryInvalid("", "discovery-location-unavailable"));
  };
  BrokerHostConnectionSet connections({scan, identityCheck, settings->brokerGeneration, outputs.diagnostics});
  BrowserConnectionBrokerServer* running = nullptr;
  BrokerOperations operations(
      connections, [&running](const auto& target, std::int64_t tabID) { running->forgetDebuggerLease(target, tabID); },
      outputs.diagnostics);
  const bool reportsStartup = settings->publishesReadiness;
  BrowserConnectionBrokerServer server(std::move(*settings), operations, connections, outputs);
  running = &server;
  std::optional<BrokerConnectionMaintenance> maintenance;
  server.onReadiness([&] { maintenance.emplace(connections, reportsStartup, outputs.diagnostics); });
  return server.run();
}

}  // namespace browser_provider
