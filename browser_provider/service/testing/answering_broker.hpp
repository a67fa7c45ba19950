#pragma once
// For tests: a broker on a real Unix socket that answers each request through the test's handler and
// keeps every request it read, and a service client of it; with discovery records of our host.
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "browser_provider/transport/broker_client/connection_broker_client.hpp"
#include "browser_provider/transport/broker_client/testing/scripted_broker.hpp"
#include "browser_provider/transport/broker_failure/broker_failure_object.hpp"
#include "browser_provider/transport/host_link/browser_discovery_store.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider::testing {

inline constexpr std::string_view kAnsweringBrokerTeam = "0A1B2C3D4E";

using BrokerAnswer = std::variant<foundation::Json, BrowserProgramFailure>;

class AnsweringBroker {
 public:
  using Handler = std::function<BrokerAnswer(const BrokerRequest&)>;

  explicit AnsweringBroker(Handler handler)
      : handler_(std::move(handler)), broker_(directory_.path(), [this](const BrokerPeer& peer) { serve(peer); }) {}

  BrokerClientSettings clientSettings() const {
    return BrokerClientSettings{broker_.path(), "nonce", std::nullopt, "1e2d3c4b-5a69-4788-9a0b-1c2d3e4f5a6b"};
  }
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> makeClient() const {
    return std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(clientSettings());
  }

  std::vector<BrokerRequest> requests() const {
    const std::lock_guard held(lock_);
    return requests_;
  }
  std::vector<std::string> operations() const {
    std::vector<std::string> names;
    for (const auto& request : requests()) names.push_back(request.operation);
    return names;
  }
  // Whether the client's connection ended (its socket closed) since it was accepted.
  bool clientClosed() const {
    const std::lock_guard held(lock_);
    return clientClosed_;
  }
  // Whether every "connection.call" is reported dispatched to the host before it is answered.
  void reportDispatch(bool report) {
    const std::lock_guard held(lock_);
    reportDispatch_ = report;
  }
  void setHandler(Handler handler) {
    const std::lock_guard held(lock_);
    handler_ = std::move(handler);
  }

 private:
  void serve(const BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      Handler handler;
      bool dispatched = false;
      {
        const std::lock_guard held(lock_);
        requests_.push_back(*request);
        handler = handler_;
        dispatched = reportDispatch_ && request->operation == "connection.call";
      }
      if (dispatched) peer.send(toJSON(BrokerProgress{clientID, request->requestID}));
      auto answer = handler(*request);
      if (auto* failure = std::get_if<BrowserProgramFailure>(&answer)) {
        peer.send(toJSON(
            BrokerResponse{clientID, request->requestID, BrokerResponse::Failure{brokerFailureObject(*failure)}}));
      } else {
        peer.send(toJSON(
            BrokerResponse{clientID, request->requestID,
                           BrokerResponse::Result{BrowserProgramJSONValue(std::get<foundation::Json>(answer))}}));
      }
    }
    const std::lock_guard held(lock_);
    clientClosed_ = true;
  }

  mutable std::mutex lock_;
  Handler handler_;
  std::vector<BrokerRequest> requests_;
  bool clientClosed_ = false;
  bool reportDispatch_ = false;
  foundation::testing::TemporaryDirectory directory_;
  ScriptedBroker broker_;
};

// A record of our host for the target; `discoveryID` is a UUID unique to `number`.
inline CorvaneZurireviBrowserDiscoveryRecord hostRecord(std::string instance, std::string connection, int number) {
  CorvaneZurireviBrowserDiscoveryRecord record;
  record.schemaVersion = 1;
  record.bridgeProtocolVersion = "2.0.0";
  record.browserInstanceID = std::move(instance);
  record.connectionID = std::move(connection);
  char suffix[13];
  std::snprintf(suffix, sizeof suffix, "%012d", number);
  record.discoveryID = std::string("3a6f0c9e-1d2b-4c5a-8e7f-") + suffix;
  record.hostNonce = "7e1d2c3b-4a59-4687-9a0b-c1d2e3f40516";
  record.socketPath = "/run/user/1000/host.sock";
  record.hostProcessIdentifier = 4242;
  record.hostSigningIdentifier = "ai.corvane.talvo.corvane-operator-native-host";
  record.hostSigningTeamIdentifier = std::string(kAnsweringBrokerTeam);
  record.extensionVersion = "1.2." + std::to_string(number);
  record.localTransportVersion = "1";
  record.zurireviAPIProtocolVersion = "1";
  return record;
}

inline foundation::Json listingOf(const std::vector<CorvaneZurireviBrowserDiscoveryRecord>& records,
                                  foundation::JsonArray issues = {}, std::string digest = std::string(64, 'b')) {
  foundation::JsonArray array;
  for (const auto& record : records) array.push_back(native_host_discovery::toJSON(record));
  return foundation::JsonObject{
      {"connectionInventoryDigest", std::move(digest)}, {"records", std::move(array)}, {"issues", std::move(issues)}};
}

}  // namespace browser_provider::testing
