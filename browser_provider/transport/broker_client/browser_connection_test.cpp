#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "browser_provider/transport/broker_client/testing/scripted_broker.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using std::chrono::microseconds;
using std::chrono::milliseconds;

BrowserProgramFailure connectionResultInvalid(std::string_view operation, std::string_view evidence) {
  return BrowserProgramFailure::zurireviResponseInvalid(std::string(operation), std::string(evidence));
}

TEST(BrowserConnectionDeadlines, RemainingTimeRoundsUpWithinThirtyTwoBits) {
  const auto now = BrowserConnectionClock::now();
  const struct {
    BrowserConnectionClock::duration left;
    std::int64_t timeout;
  } cases[] = {
      {microseconds(300), 1},
      {microseconds(1'000'100), 1001},
      {milliseconds(25'000), 25'000},
      {std::chrono::hours(24 * 30), 2'147'483'647},
  };
  for (const auto& rule : cases) {
    EXPECT_EQ(remainingDeadlineMilliseconds(now + rule.left, "name", now), rule.timeout);
  }
  for (const auto passed : {BrowserConnectionClock::duration::zero(), -BrowserConnectionClock::duration(1)}) {
    EXPECT_EQ(remainingDeadlineMilliseconds(now + passed, "debugger.attach", now),
              std::unexpected(BrowserProgramFailure::browserCommandDeadlineExceeded("debugger.attach")));
  }
}

TEST(BrowserConnectionResults, SubscriptionIdsAreOneTo1024Bytes) {
  const struct {
    Json result;
    std::optional<std::string> id;
  } cases[] = {
      {std::string(1024, 's'), std::string(1024, 's')},
      {std::string(1025, 's'), std::nullopt},
      {JsonObject{{"subscriptionId", "sub-1"}}, "sub-1"},
      {JsonObject{{"subscriptionId", ""}}, std::nullopt},
      {JsonObject{{"subscriptionId", 1}}, std::nullopt},
      {"", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& rule : cases) {
    auto decoded = decodeBrokerSubscriptionID(rule.result, "debugger.subscribe");
    if (rule.id) {
      EXPECT_EQ(decoded, *rule.id);
    } else {
      EXPECT_EQ(decoded, std::unexpected(brokerOperationResultInvalid("debugger.subscribe")));
    }
  }
}

// A result and the evidence of its refusal; none for a result accepted.
struct ResultCase {
  std::string_view name;
  Json result;
  std::optional<std::string_view> evidence;
};

TEST(BrowserConnectionResults, DebuggerEventsNeedAChildSessionForASource) {
  const Json parameters = JsonObject{{"frameId", "f"}};
  const auto event = [&](std::function<void(JsonObject&)> change) {
    JsonObject object{{"method", "Page.frameNavigated"}, {"parameters", parameters}, {"hasChildSession", true}};
    change(object);
    return Json(object);
  };
  const std::string_view invalid = "connection-broker-result-invalid";
  const ResultCase cases[] = {
      {"null", nullptr, std::nullopt},
      {"child without source", event([](JsonObject&) {}), std::nullopt},
      {"source with child", event([](JsonObject& o) { o["sourceSessionId"] = "S1"; }), std::nullopt},
      {"source without child", event([](JsonObject& o) {
         o["sourceSessionId"] = "S1";
         o["hasChildSession"] = false;
       }),
       invalid},
      {"source empty", event([](JsonObject& o) { o["sourceSessionId"] = ""; }), "debugger-source-session-invalid"},
      {"parameters array", event([](JsonObject& o) { o["parameters"] = JsonArray{}; }), invalid},
      {"no method", event([](JsonObject& o) { o.erase("method"); }), invalid},
      {"array", JsonArray{}, invalid},
      {"boolean", true, invalid},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    auto decoded = decodeDebuggerLifecycleEvent(rule.result);
    if (rule.evidence) {
      EXPECT_EQ(decoded, std::unexpected(connectionResultInvalid("debugger.event.wait", *rule.evidence)));
    } else {
      EXPECT_TRUE(decoded.has_value());
    }
  }
  auto decoded = decodeDebuggerLifecycleEvent(event([](JsonObject& o) { o["sourceSessionId"] = "S1"; }));
  ASSERT_TRUE(decoded.has_value() && decoded->has_value());
  EXPECT_EQ((*decoded)->sourceSessionID, "S1");
  EXPECT_EQ((*decoded)->parameters.at("frameId"), BrowserProgramJSONValue("f"));
}

TEST(BrowserConnectionResults, SnapshotsKeepTheBrokersOrderAndCheckEveryIdentifier) {
  const auto snapshot = [](JsonArray children) {
    return Json(JsonObject{{"attachmentId", "A"}, {"children", std::move(children)}});
  };
  const std::string_view invalid = "connection-broker-result-invalid";
  const ResultCase cases[] = {
      {"parent null", snapshot({JsonObject{{"sessionId", "S"}, {"targetId", "T"}, {"parentSessionId", nullptr}}}),
       "debugger-source-session-invalid"},
      {"no target", snapshot({JsonObject{{"sessionId", "S"}}}), invalid},
      {"child not an object", snapshot({"S"}), invalid},
      {"empty attachment", JsonObject{{"attachmentId", ""}, {"children", JsonArray{}}}, invalid},
      {"children missing", JsonObject{{"attachmentId", "A"}}, invalid},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    EXPECT_EQ(decodeFlatSessionsSnapshot(rule.result),
              std::unexpected(connectionResultInvalid("debugger.flatSessions.snapshot", *rule.evidence)));
  }
  auto decoded = decodeFlatSessionsSnapshot(snapshot({JsonObject{{"sessionId", "S2"}, {"targetId", "T2"}},
                                                      JsonObject{{"sessionId", "S1"}, {"targetId", "T1"},
                                                                 {"parentSessionId", "S2"}}}));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().code();
  EXPECT_EQ(decoded->children, (std::vector<DebuggerFlatSessionSnapshot::Child>{{"S2", std::nullopt, "T2"},
                                                                                {"S1", "S2", "T1"}}));
}

TEST(BrowserConnectionResults, DownloadEventsHaveAKnownNameAndAPayload) {
  EXPECT_EQ(decodeDownloadEvent(nullptr, "downloads.event.dequeue"), std::nullopt);
  EXPECT_EQ(decodeDownloadEvent(JsonObject{{"name", "onChanged"}, {"payload", nullptr}}, "downloads.event.dequeue"),
            (CorvaneZurireviDownloadEvent{CorvaneZurireviDownloadEventName::changed, nullptr}));
  for (const Json& refused : {Json(JsonObject{{"name", "onErased"}, {"payload", 1}}),
                              Json(JsonObject{{"name", "onCreated"}}), Json("onCreated")}) {
    EXPECT_EQ(decodeDownloadEvent(refused, "downloads.event.dequeue"),
              std::unexpected(brokerOperationResultInvalid("downloads.event.dequeue")));
  }
}

// A broker that answers each operation with the result the test gives it and keeps what it was asked.
struct AnsweringBroker {
  explicit AnsweringBroker(std::map<std::string, Json> answers)
      : results(std::move(answers)), broker(directory.path(), [this](const testing::BrokerPeer& peer) {
          const std::string clientID = peer.acceptHello();
          while (auto request = peer.readRequest(clientID)) {
            seen.push_back(*request);
            const auto found = this->results.find(request->operation);
            const Json result = found != this->results.end() ? found->second : Json(nullptr);
            peer.send(toJSON(BrokerResponse{clientID, request->requestID, BrokerResponse::Result{result}}));
          }
        }) {}

  std::map<std::string, Json> results;
  std::vector<BrokerRequest> seen;
  foundation::testing::TemporaryDirectory directory;
  testing::ScriptedBroker broker;
};

CorvaneZurireviBrowserConnection connectionThrough(const AnsweringBroker& answering,
                                                   std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient>& client) {
  client = std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(
      BrokerClientSettings{answering.broker.path(), "nonce", std::nullopt, "1e2d3c4b-5a69-4788-9a0b-1c2d3e4f5a6b"});
  CorvaneZurireviBrowserDiscoveryRecord record;
  record.browserInstanceID = "instance-3";
  record.connectionID = "connection-3";
  return CorvaneZurireviBrowserConnection(record, client);
}

TEST(BrowserConnectionOperations, SendTheirArgumentsToTheConnectionAndCheckTheResults) {
  AnsweringBroker answering({{"connection.status", JsonObject{{"isLive", true}}},
                             {"clipboard.write", JsonObject{}},
                             {"debugger.subscribe", JsonObject{{"subscriptionId", "sub-9"}}},
                             {"connection.event.poll", true}});
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client;
  auto connection = connectionThrough(answering, client);
  const auto later = BrowserConnectionClock::now() + std::chrono::seconds(30);
  EXPECT_EQ(connection.isLive(), true);
  EXPECT_EQ(connection.writeClipboard(JsonArray{}),
            std::unexpected(brokerOperationResultInvalid("clipboard.write")));
  EXPECT_EQ(connection.subscribeDebuggerEvents(
                5, later, true, std::set<std::string, std::less<>>{"Target.detachedFromTarget", "Page.frameNavigated"}),
            "sub-9");
  EXPECT_EQ(connection.acquireDebuggerLease(5, BrowserConnectionClock::now() - milliseconds(1)),
            std::unexpected(BrowserProgramFailure::browserCommandDeadlineExceeded("debugger.attach")));
  EXPECT_EQ(connection.pollConnectionEvent(BrowserConnectionClock::now()),
            std::unexpected(BrowserProgramFailure::browserCommandDeadlineExceeded("api.event.poll")));
  EXPECT_EQ(connection.pollConnectionEvent(later), true);
  connection.invalidate();
  connection.invalidate();
  EXPECT_EQ(connection.isLive(), false);
  client->disconnect();
  std::vector<std::string> operations;
  for (const auto& request : answering.seen) {
    operations.push_back(request.operation);
    EXPECT_EQ(request.target, toJSON(BrowserConnectionBrokerTarget{"instance-3", "connection-3"}));
  }
  EXPECT_EQ(operations, (std::vector<std::string>{"connection.status", "clipboard.write", "debugger.subscribe",
                                                  "connection.event.poll", "connection.invalidate"}));
  const JsonObject& subscribe = answering.seen[2].arguments;
  EXPECT_EQ(subscribe.at("eventMethods"), Json(JsonArray{"Page.frameNavigated", "Target.detachedFromTarget"}));
  EXPECT_EQ(subscribe.at("tabId"), Json(5));
  EXPECT_EQ(subscribe.at("dialogInterruptionSource"), Json(true));
  const std::int64_t* timeout = subscribe.at("timeoutMs").ifInteger();
  ASSERT_NE(timeout, nullptr);
  EXPECT_GT(*timeout, 29'000);
  EXPECT_LE(*timeout, 30'000);
}

}  // namespace
}  // namespace browser_provider
