#pragma once
// The broker's inventory of browser connections as the provider reads it: the list with its digest and
// issues, and the record of one connection with the identity it must prove. Each reading trusts nothing
// of the result and fails with an invalid-operator-response failure of "browser.connectionBroker".
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/transport/broker_client/connection_broker_client.hpp"
#include "browser_provider/transport/host_link/browser_discovery_store.hpp"

namespace browser_provider {

// Why a connection (or the inventory as a whole) could not be offered.
struct BrowserConnectionIssue {
  std::optional<std::string> browserInstanceID;
  std::optional<std::string> connectionID;
  std::string reason;
  std::optional<std::string> evidence;
  std::optional<BrowserProgramJSONValue> details;
  friend bool operator==(const BrowserConnectionIssue&, const BrowserConnectionIssue&) = default;
};

struct BrowserConnectionInventory {
  std::string connectionInventoryDigest;
  std::vector<CorvaneZurireviBrowserDiscoveryRecord> records;
  std::vector<BrowserConnectionIssue> issues;
};

// A "connections.list" result: a 64-digit lower-case hexadecimal digest, then "records" and "issues"
// arrays decoded in order, the first failing element's failure ending the reading.
std::expected<BrowserConnectionInventory, BrowserProgramFailure> decodeBrowserConnectionInventory(
    const foundation::Json& result);

// A "connection.record" result: exactly the record's thirteen members, then our host's identity (schema
// 1, bridge 2.0.0, our signing identifier and `teamIdentifier`, the target asked for, a pid of at least
// 1, UUID discovery id and nonce).
std::expected<CorvaneZurireviBrowserDiscoveryRecord, BrowserProgramFailure> decodeBrowserConnectionRecord(
    const foundation::Json& result, const BrowserConnectionBrokerTarget& target, std::string_view teamIdentifier);

// The two requests with their readings; the request's failures come back unchanged.
std::expected<BrowserConnectionInventory, BrowserProgramFailure> listBrowserConnections(
    CorvaneZurireviBrowserConnectionBrokerClient& client);
std::expected<CorvaneZurireviBrowserDiscoveryRecord, BrowserProgramFailure> readBrowserConnectionRecord(
    CorvaneZurireviBrowserConnectionBrokerClient& client, const BrowserConnectionBrokerTarget& target,
    std::string_view teamIdentifier);

}  // namespace browser_provider
