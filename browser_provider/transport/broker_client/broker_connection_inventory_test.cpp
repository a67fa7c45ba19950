#include "browser_provider/transport/broker_client/broker_connection_inventory.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "browser_provider/transport/broker_client/testing/scripted_broker.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kRecordTeam = "0A1B2C3D4E";
const BrowserConnectionBrokerTarget kRecordTarget{"instance-7", "connection-7"};
const std::string kInventoryDigest(64, 'a');

CorvaneZurireviBrowserDiscoveryRecord ourHostRecord() {
  CorvaneZurireviBrowserDiscoveryRecord record;
  record.bridgeProtocolVersion = "2.0.0";
  record.browserInstanceID = kRecordTarget.browserInstanceID;
  record.connectionID = kRecordTarget.connectionID;
  record.discoveryID = "3a6f0c9e-1d2b-4c5a-8e7f-9a0b1c2d3e4f";
  record.hostNonce = "7e1d2c3b-4a59-4687-9a0b-c1d2e3f40516";
  record.socketPath = "/run/user/1000/host.sock";
  record.hostProcessIdentifier = 4242;
  record.hostSigningIdentifier = "ai.corvane.talvo.corvane-operator-native-host";
  record.hostSigningTeamIdentifier = std::string(kRecordTeam);
  record.extensionVersion = "1.2.3";
  record.localTransportVersion = "1";
  record.zurireviAPIProtocolVersion = "1";
  return record;
}

JsonObject hostRecordObject(const std::function<void(JsonObject&)>& change = nullptr) {
  JsonObject object = *native_host_discovery::toJSON(ourHostRecord()).ifObject();
  if (change) change(object);
  return object;
}

BrowserProgramFailure inventoryResultInvalid(std::string_view evidence) {
  return BrowserProgramFailure::zurireviResponseInvalid("browser.connectionBroker", std::string(evidence));
}

Json inventoryResult(JsonArray records, JsonArray issues, Json digest = kInventoryDigest) {
  return JsonObject{{"connectionInventoryDigest", std::move(digest)}, {"records", std::move(records)},
                    {"issues", std::move(issues)}};
}

TEST(BrokerConnectionInventoryReading, RefusalsNameTheRuleBroken) {
  const struct {
    std::string_view name;
    Json result;
    std::string_view evidence;
  } cases[] = {
      {"not an object", JsonArray{}, "connections-list-result-invalid"},
      {"upper-case digest", inventoryResult({}, {}, std::string(64, 'A')), "connections-list-result-invalid"},
      {"63-digit digest", inventoryResult({}, {}, std::string(63, 'a')), "connections-list-result-invalid"},
      {"records not an array", JsonObject{{"connectionInventoryDigest", kInventoryDigest}, {"records", JsonObject{}},
                                          {"issues", JsonArray{}}},
       "connections-list-result-invalid"},
      {"record without a member", inventoryResult({hostRecordObject([](JsonObject& o) { o.erase("hostNonce"); })}, {}),
       "discovery-record-invalid"},
      {"pid beyond 32 bits", inventoryResult({hostRecordObject([](JsonObject& o) { o["hostPid"] = 2'147'483'648LL; })}, {}),
       "discovery-record-invalid"},
      {"schema version as text", inventoryResult({hostRecordObject([](JsonObject& o) { o["schemaVersion"] = "1"; })}, {}),
       "discovery-record-invalid"},
      {"issue without reason", inventoryResult({}, {JsonObject{{"evidence", "e"}}}), "connections-list-result-invalid"},
      {"empty issue", inventoryResult({}, {JsonObject{}}), "connections-list-result-invalid"},
      {"issue naming only a connection", inventoryResult({}, {JsonObject{{"reason", "r"}, {"connectionId", "c"}}}),
       "connection-issue-target-or-details-invalid"},
      {"issue details not an object", inventoryResult({}, {JsonObject{{"reason", "r"}, {"details", "d"}}}),
       "connection-issue-target-or-details-invalid"},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    auto decoded = decodeBrowserConnectionInventory(refusal.result);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), inventoryResultInvalid(refusal.evidence));
  }
}

TEST(BrokerConnectionInventoryReading, KeepsTheBrokersOrderAndExtraRecordMembers) {
  JsonObject second = hostRecordObject([](JsonObject& o) {
    o["connectionId"] = "connection-8";
    o["futureMember"] = true;
  });
  auto decoded = decodeBrowserConnectionInventory(
      inventoryResult({hostRecordObject(), second},
                {JsonObject{{"reason", "host-gone"}, {"browserInstanceId", 3}, {"connectionId", false}},
                 JsonObject{{"reason", "r"}, {"browserInstanceId", "b"}, {"connectionId", "c"},
                            {"evidence", "e"}, {"details", JsonObject{{"k", 1}}}}}));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().code();
  EXPECT_EQ(decoded->connectionInventoryDigest, kInventoryDigest);
  ASSERT_EQ(decoded->records.size(), 2u);
  EXPECT_EQ(decoded->records[0], ourHostRecord());
  EXPECT_EQ(decoded->records[1].connectionID, "connection-8");
  ASSERT_EQ(decoded->issues.size(), 2u);
  // Target members that are no strings count as absent, both together.
  EXPECT_EQ(decoded->issues[0], (BrowserConnectionIssue{std::nullopt, std::nullopt, "host-gone", std::nullopt, std::nullopt}));
  EXPECT_EQ(decoded->issues[1], (BrowserConnectionIssue{"b", "c", "r", "e", BrowserProgramJSONValue(JsonObject{{"k", 1}})}));
}

TEST(BrokerConnectionRecordReading, OnlyOurHostsRecordForTheTargetAsked) {
  const struct {
    std::string_view name;
    std::function<void(JsonObject&)> change;
    std::string_view evidence;
  } cases[] = {
      {"extra member", [](JsonObject& o) { o["futureMember"] = true; }, "connection-record-result-invalid"},
      {"missing member", [](JsonObject& o) { o.erase("extensionVersion"); }, "connection-record-result-invalid"},
      {"mistyped member", [](JsonObject& o) { o["hostPid"] = "4242"; }, "discovery-record-invalid"},
      {"schema 2", [](JsonObject& o) { o["schemaVersion"] = 2; }, "connection-record-identity-invalid"},
      {"old bridge", [](JsonObject& o) { o["bridgeProtocolVersion"] = "1.0.0"; }, "connection-record-identity-invalid"},
      {"other host", [](JsonObject& o) { o["hostSigningIdentifier"] = "other"; }, "connection-record-identity-invalid"},
      {"other team", [](JsonObject& o) { o["hostSigningTeamIdentifier"] = "9F8E7D6C5B"; },
       "connection-record-identity-invalid"},
      {"other connection", [](JsonObject& o) { o["connectionId"] = "connection-8"; },
       "connection-record-identity-invalid"},
      {"pid 0", [](JsonObject& o) { o["hostPid"] = 0; }, "connection-record-identity-invalid"},
      {"nonce not a uuid", [](JsonObject& o) { o["hostNonce"] = "nonce"; }, "connection-record-identity-invalid"},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    auto decoded = decodeBrowserConnectionRecord(hostRecordObject(refusal.change), kRecordTarget, kRecordTeam);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), inventoryResultInvalid(refusal.evidence));
  }
  auto accepted = decodeBrowserConnectionRecord(hostRecordObject(), kRecordTarget, kRecordTeam);
  ASSERT_TRUE(accepted.has_value()) << accepted.error().code();
  EXPECT_EQ(*accepted, ourHostRecord());
}

TEST(BrokerConnectionInventoryRequests, AskTheBrokerWithTheOperationAndTarget) {
  foundation::testing::TemporaryDirectory directory;
  std::vector<BrokerRequest> seen;
  testing::ScriptedBroker broker(directory.path(), [&](const testing::BrokerPeer& peer) {
    const std::string clientID = peer.acceptHello();
    while (auto request = peer.readRequest(clientID)) {
      seen.push_back(*request);
      const Json result = request->operation == "connections.list"
                              ? inventoryResult({hostRecordObject([](JsonObject& o) { o["futureMember"] = 1; })}, {})
                              : Json(hostRecordObject([](JsonObject& o) { o["futureMember"] = 1; }));
      peer.send(toJSON(BrokerResponse{clientID, request->requestID, BrokerResponse::Result{result}}));
    }
  });
  CorvaneZurireviBrowserConnectionBrokerClient client(
      {broker.path(), "nonce", std::nullopt, "6a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"});
  auto listed = listBrowserConnections(client);
  ASSERT_TRUE(listed.has_value()) << listed.error().code();
  EXPECT_EQ(listed->records.size(), 1u);
  auto record = readBrowserConnectionRecord(client, kRecordTarget, kRecordTeam);
  ASSERT_FALSE(record.has_value());
  EXPECT_EQ(record.error(), inventoryResultInvalid("connection-record-result-invalid"));
  EXPECT_EQ(client.connectedClientID(), "6a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
  client.disconnect();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, std::nullopt);
  EXPECT_EQ(seen[1].operation, "connection.record");
  EXPECT_EQ(seen[1].target, toJSON(kRecordTarget));
  EXPECT_TRUE(seen[1].arguments.empty());
}

}  // namespace
}  // namespace browser_provider
