#include "browser_provider/broker/broker_client_registry.hpp"

namespace browser_provider {

std::expected<void, BrowserProgramFailure> BrokerClientRegistry::registerClient(const std::string& clientID,
                                                                                Record record) {
  if (clients_.contains(clientID)) {
    return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid("broker-client-id-duplicate"));
  }
  if (clients_.size() >= kBrokerClientLimit) {
    return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid("broker-client-limit"));
  }
  clients_.emplace(clientID, std::move(record));
  return {};
}

}  // namespace browser_provider
