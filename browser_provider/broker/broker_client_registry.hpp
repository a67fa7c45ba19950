#pragma once
// The clients the broker admitted, by the id of their hello. Guarded by the broker's state lock, held by
// the callers.
#include <cstddef>
#include <expected>
#include <map>
#include <memory>
#include <string>

#include "browser_provider/broker/broker_client_resources.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

inline constexpr std::size_t kBrokerClientLimit = 64;

class BrokerClientRegistry {
 public:
  using Record = std::shared_ptr<BrowserConnectionBrokerClientResources>;

  // `bridgeHandshakeInvalid`: "broker-client-id-duplicate" for an id in use, "broker-client-limit" when
  // 64 are admitted.
  std::expected<void, BrowserProgramFailure> registerClient(const std::string& clientID, Record record);
  void remove(const std::string& clientID) { clients_.erase(clientID); }
  std::size_t size() const { return clients_.size(); }
  // Every admitted record, for a walk that takes each record's lock in turn.
  const std::map<std::string, Record, std::less<>>& records() const { return clients_; }

 private:
  std::map<std::string, Record, std::less<>> clients_;
};

}  // namespace browser_provider
