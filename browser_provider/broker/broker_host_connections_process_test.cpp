// The broker with real hosts: the provider in broker mode, started from a package of the test's own whose
// manifest (signed with the build's key) lists the stand-in bridge host as our native host, and stand-in
// hosts publishing where the broker looks. What the hosts read is what the broker sent them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "browser_provider/approvals/connection_setup/discovery_inventory_digest.hpp"
#include "browser_provider/broker/testing/broker_child.hpp"
#include "browser_provider/broker/testing/stand_in_host_package.hpp"
#include "browser_provider/transport/host_link/testing/scripted_bridge_host.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using foundation::Json;
using foundation::JsonObject;
using testing::BrokerChild;
using testing::BrokerTestClient;

std::string text(const Json& value) { return foundation::writeJson(value).value_or("<no JSON>"); }

class BrowserConnectionBrokerHosts : public ::testing::Test {
 protected:
  foundation::testing::TemporaryDirectory root;
  testing::StandInHostPackage package{root.path()};
  fs::path generation = root.path() / "g";
  std::string socketPath = (generation / "broker.sock").string();
  testing::BrokerHomes homes{{"XDG_DATA_HOME", (root.path() / "d").string()},
                             {"XDG_CACHE_HOME", (root.path() / "c").string()},
                             {"HOME", root.path().string()}};
  native_host_discovery::CorvaneZurireviNativeHostDiscoveryLocation location =
      native_host_discovery::defaultDiscoveryLocation(platform::ApplicationLocations(platform::Environment::of(homes)))
          .value();

  void SetUp() override { ASSERT_EQ(::mkdir(generation.c_str(), 0700), 0); }

  // The broker as the runtime starts it, with the test's homes, once its readiness line is read.
  std::unique_ptr<BrokerChild> startBroker() {
    const int listener = testing::boundSocket(socketPath);
    auto child = std::make_unique<BrokerChild>(testing::brokerEnvironment(socketPath, homes), listener,
                                               package.provider().string());
    ::close(listener);
    EXPECT_TRUE(child->outputLine()) << child->errorLine(1s).value_or("no diagnostics");
    return child;
  }

  // A host publishing with our team and greeting the broker, then going through `steps`.
  std::unique_ptr<testing::ScriptedBridgeHost> startHost(std::vector<std::string> steps, std::string record = "{}") {
    auto members = foundation::readJson(record).value();
    (*members.ifObject())["hostSigningTeamIdentifier"] = package.team();
    steps.insert(steps.begin(), {"publish " + text(members), "accept", "ready"});
    auto host = std::make_unique<testing::ScriptedBridgeHost>(root.path(), location, steps);
    hostRecord = host->published();
    return host;
  }

  BrowserConnectionBrokerTarget target() const { return {hostRecord.browserInstanceID, hostRecord.connectionID}; }

  native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord hostRecord;
};

// The next diagnostic line of `code`, skipping the others.
std::optional<Json> diagnostic(BrokerChild& broker, std::string_view code, std::chrono::milliseconds timeout = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto line = broker.errorLine(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    if (!line) return std::nullopt;
    auto parsed = foundation::readJson(*line);
    if (parsed && parsed->findString("code") != nullptr && *parsed->findString("code") == code) return *parsed;
  }
  return std::nullopt;
}

// A greeted client and its requests, answered one at a time.
class Client {
 public:
  Client(const std::string& socketPath, std::string clientID) : socket_(socketPath), clientID_(std::move(clientID)) {
    EXPECT_TRUE(socket_.greet(clientID_)) << clientID_;
  }

  // The response (progress frames are kept in `progress`).
  BrokerResponse request(std::string operation, JsonObject arguments, const BrowserConnectionBrokerTarget& target) {
    return requestOn(std::move(operation), std::move(arguments), toJSON(target));
  }
  BrokerResponse requestOn(std::string operation, JsonObject arguments, std::optional<BrowserProgramJSONValue> target) {
    const std::string id = std::to_string(++requests_);
    if (!socket_.send(toJSON(BrokerRequest{clientID_, id, std::move(operation), std::move(arguments), target}))) {
      throw std::runtime_error("cannot send the request");
    }
    for (;;) {
      const auto frame = socket_.receive();
      if (!frame) throw std::runtime_error("the broker closed the connection");
      if (auto progress = decodeBrokerProgress(*frame)) {
        progressBeforeAnswer.push_back(progress->requestID);
        continue;
      }
      auto response = decodeBrokerResponse(*frame);
      if (!response || response->requestID != id) throw std::runtime_error("not the response of the request");
      return *response;
    }
  }
  std::vector<std::string> progressBeforeAnswer;

 private:
  BrokerTestClient socket_;
  std::string clientID_;
  int requests_ = 0;
};

Json resultOf(const BrokerResponse& response) {
  const auto* result = std::get_if<BrokerResponse::Result>(&response.outcome);
  if (result == nullptr) throw std::runtime_error("a failure: " + text(Json(std::get<1>(response.outcome).object)));
  return result->value;
}
// The failure object's text, for the codes and evidence it names.
std::string failureOf(const BrokerResponse& response) {
  const auto* failure = std::get_if<BrokerResponse::Failure>(&response.outcome);
  return failure == nullptr ? "no failure" : text(Json(failure->object));
}

// The frames the host printed, up to `count`.
std::vector<std::string> framesRead(testing::ScriptedBridgeHost& host, std::size_t count,
                                    std::chrono::milliseconds wait = 10s) {
  std::vector<std::string> frames;
  while (frames.size() < count) {
    const auto line = host.line(wait);
    if (line.empty()) break;
    if (line.starts_with("frame ")) frames.push_back(line);
  }
  return frames;
}

std::string result(std::string_view value) {
  return std::string(R"(answer {"kind":"api:result","requestId":"$requestId","result":)") + std::string(value) + "}";
}

TEST_F(BrowserConnectionBrokerHosts, APublishedHostIsConnectedAndTheStartUpCompletes) {
  auto host = startHost({"hold"});
  auto broker = startBroker();
  EXPECT_TRUE(diagnostic(*broker, "browser.startupPreparationStarted", 5s));
  const auto connected = diagnostic(*broker, "browser.helperConnected");
  ASSERT_TRUE(connected);
  EXPECT_EQ(*connected, foundation::readJson(R"({"browserInstanceId":"browser-instance-1",)"
                                             R"("code":"browser.helperConnected","connectionId":"connection-1"})")
                            .value());
  const auto completed = diagnostic(*broker, "browser.startupPreparationCompleted");
  ASSERT_TRUE(completed);
  EXPECT_EQ(*completed,
            foundation::readJson(R"({"authenticatedConnections":1,"code":"browser.startupPreparationCompleted",)"
                                 R"("issues":[],"pendingReplacements":0,"targetSelected":false})")
                .value());

  Client client(socketPath, "client-a");
  const auto record = resultOf(client.request("connection.record", {}, target()));
  EXPECT_EQ(record, native_host_discovery::toJSON(hostRecord));
  const auto status = resultOf(client.request("connection.status", {}, target()));
  EXPECT_EQ(status, foundation::readJson(R"({"isLive":true})").value());
  // A target no host published: not cached, and said so without a replay.
  const BrowserConnectionBrokerTarget other{"browser-instance-1", "connection-9"};
  const auto unknown = failureOf(client.request("connection.status", {}, other));
  EXPECT_NE(unknown.find(R"("browserProgram.connectionNotCached")"), std::string::npos) << unknown;
  EXPECT_NE(unknown.find(R"("brokerOperation":"connection.resolve")"), std::string::npos) << unknown;

  // The host ends: its connection is dropped within a tick and the target is gone.
  host->stop();
  std::string gone;
  for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;) {
    gone = failureOf(client.request("connection.status", {}, target()));
    if (gone.find("connectionNotCached") != std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(gone.find("connectionNotCached"), std::string::npos) << gone;
}

TEST_F(BrowserConnectionBrokerHosts, TheInventoryHasTheDigestTheRecordsAndAnIssueForABadRecordFile) {
  auto host = startHost({"hold"});
  const auto bad = location.recordDirectory / (foundation::Uuid::random().lowercaseText() + ".json");
  foundation::testing::writeTestFile(bad, "{}");
  ::chmod(bad.c_str(), 0644);
  auto broker = startBroker();
  ASSERT_TRUE(diagnostic(*broker, "browser.helperConnected"));

  Client client(socketPath, "client-a");
  const auto inventory = resultOf(client.requestOn("connections.list", {}, std::nullopt));
  EXPECT_EQ(*inventory.findString("connectionInventoryDigest"), discoveryInventoryDigest({hostRecord}));
  const auto& records = *inventory.find("records")->ifArray();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].ifObject()->size(), 13u);
  EXPECT_EQ(records[0], native_host_discovery::toJSON(hostRecord));
  const auto& issues = *inventory.find("issues")->ifArray();
  ASSERT_EQ(issues.size(), 1u) << text(inventory);
  EXPECT_EQ(*issues[0].findString("reason"), "browserProgram.discoveryRecordInvalid");
  EXPECT_EQ(*issues[0].findString("evidence"), "owner-type-or-mode-mismatch");
}

TEST_F(BrowserConnectionBrokerHosts, ACallOnALeasedTabReportsProgressBeforeItsAnswer) {
  auto host = startHost({"read", result("null"), "read", result("{}"), "read",
                         result(R"({"result":{"type":"number","value":2}})"), "hold"});
  auto broker = startBroker();
  ASSERT_TRUE(diagnostic(*broker, "browser.helperConnected"));
  Client client(socketPath, "client-a");
  resultOf(client.request("debugger.lease.acquire", {{"tabId", 5}, {"timeoutMs", 5000}}, target()));
  EXPECT_TRUE(client.progressBeforeAnswer.empty()) << "only a call reports progress";

  const JsonObject evaluate{{"namespace", "debugger"},
                            {"method", "sendCommand"},
                            {"arguments", foundation::JsonArray{JsonObject{{"tabId", 5}}, Json("Runtime.evaluate"),
                                                                JsonObject{{"expression", "1+1"}}}},
                            {"resultContract", "required"},
                            {"timeoutMs", 5000}};
  const auto answer = client.request("connection.call", evaluate, target());
  EXPECT_EQ(resultOf(answer), foundation::readJson(R"({"result":{"type":"number","value":2}})").value());
  EXPECT_EQ(client.progressBeforeAnswer, std::vector<std::string>{answer.requestID});

  // A child session the tab's registry never saw is refused before anything is sent: no progress.
  auto toChild = evaluate;
  toChild["arguments"] = foundation::JsonArray{JsonObject{{"tabId", 5}, {"sessionId", "child-1"}},
                                               Json("Runtime.evaluate"), JsonObject{{"expression", "1+1"}}};
  client.progressBeforeAnswer.clear();
  const auto refused = client.request("connection.call", toChild, target());
  EXPECT_NE(failureOf(refused), "no failure");
  EXPECT_TRUE(client.progressBeforeAnswer.empty());

  const auto frames = framesRead(*host, 3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_NE(frames[2].find(R"("expression":"1+1")"), std::string::npos) << frames[2];
}

TEST_F(BrowserConnectionBrokerHosts, WhatAClientOpenedOnlyItUsesAndItsEndReleasesItOnce) {
  auto host =
      startHost({"read", result("null"), "read", result("{}"), "read",
                 R"(answer {"kind":"api:subscribed","requestId":"$requestId","namespace":"debugger",)"
                 R"("event":"onEvent","subscriptionId":"sub-a"})",
                 // Client A's end: its subscription, then its two leases on tab 5 with one detach.
                 "read", R"(answer {"kind":"api:unsubscribed","requestId":"$requestId","subscriptionId":"sub-a"})",
                 "read", result("null"), "quiet 1500", "hold"});
  auto broker = startBroker();
  ASSERT_TRUE(diagnostic(*broker, "browser.helperConnected"));
  auto a = std::make_unique<Client>(socketPath, "client-a");
  Client b(socketPath, "client-b");
  for (int lease = 0; lease < 2; ++lease) {
    resultOf(a->request("debugger.lease.acquire", {{"tabId", 5}, {"timeoutMs", 5000}}, target()));
  }
  const auto subscription = resultOf(a->request("debugger.subscribe", {{"tabId", 5}, {"timeoutMs", 5000}}, target()));
  ASSERT_EQ(subscription, Json("sub-a"));

  const struct {
    const char* operation;
    JsonObject arguments;
    std::string_view refusal;
  } refusals[] = {
      {"debugger.event.wait", {{"subscriptionId", "sub-a"}, {"timeoutMs", 100}}, "subscription-not-owned"},
      {"debugger.event.dequeue", {{"subscriptionId", "sub-a"}}, "subscription-not-owned"},
      {"debugger.unsubscribe", {{"subscriptionId", "sub-a"}, {"timeoutMs", 100}}, "subscription-not-owned"},
      {"debugger.dialogClosedCapture.set", {{"subscriptionId", "sub-a"}, {"enabled", true}}, "subscription-not-owned"},
      {"downloads.event.dequeue", {{"subscriptionId", "sub-a"}}, "subscription-not-owned"},
      {"debugger.lease.release", {{"tabId", 5}, {"timeoutMs", 100}}, "broker-client-lease-not-active"},
      {"debugger.lease.discardGoneTab", {{"tabId", 5}}, "broker-client-lease-not-active"},
      {"debugger.flatSessions.snapshot", {{"tabId", 5}}, "broker-client-lease-not-active"},
      {"clipboard.unregister", {{"bindingName", "clip"}, {"tabId", 5}}, "clipboard binding not owned"},
  };
  for (const auto& c : refusals) {
    const auto refused = failureOf(b.request(c.operation, c.arguments, target()));
    EXPECT_NE(refused.find(c.refusal), std::string::npos) << c.operation << ": " << refused;
  }
  // Client A's own wait goes through: nothing came.
  EXPECT_EQ(resultOf(a->request("debugger.event.wait", {{"subscriptionId", "sub-a"}, {"timeoutMs", 100}}, target())),
            Json(nullptr));

  a.reset();
  const auto frames = framesRead(*host, 5);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_NE(frames[3].find("api:unsubscribe"), std::string::npos) << frames[3];
  EXPECT_NE(frames[4].find(R"("method":"detach")"), std::string::npos) << frames[4];
  EXPECT_EQ(host->line(), "quiet") << "exactly one detach for the two leases";
}

TEST_F(BrowserConnectionBrokerHosts, ATabDiscardedAsGoneLeavesNoClientALeaseOnIt) {
  auto host = startHost({"read", result("null"), "read", result("{}"), "quiet 1500", "hold"});
  auto broker = startBroker();
  ASSERT_TRUE(diagnostic(*broker, "browser.helperConnected"));
  auto a = std::make_unique<Client>(socketPath, "client-a");
  auto b = std::make_unique<Client>(socketPath, "client-b");
  for (auto* client : {a.get(), b.get()}) {
    resultOf(client->request("debugger.lease.acquire", {{"tabId", 3}, {"timeoutMs", 5000}}, target()));
  }
  const auto untimed = failureOf(a->request("debugger.lease.release", {{"tabId", 3}}, target()));
  EXPECT_NE(untimed.find("broker timeout missing"), std::string::npos) << untimed;
  // The refused release left client A's lease: it may still say the tab is gone.
  EXPECT_EQ(resultOf(a->request("debugger.lease.discardGoneTab", {{"tabId", 3}}, target())), Json(nullptr));
  for (auto* client : {a.get(), b.get()}) {
    const auto snapshot = failureOf(client->request("debugger.flatSessions.snapshot", {{"tabId", 3}}, target()));
    EXPECT_NE(snapshot.find("broker-client-lease-not-active"), std::string::npos) << snapshot;
  }

  // A clipboard binding is its client's: the other cannot remove it, its owner can.
  const JsonObject binding{{"bindingName", "clip"}, {"tabId", 3}};
  EXPECT_EQ(resultOf(a->request("clipboard.register",
                                {{"bindingName", "clip"}, {"tabId", 3}, {"executionContextId", 8}}, target())),
            Json(nullptr));
  const auto notOwned = failureOf(b->request("clipboard.unregister", binding, target()));
  EXPECT_NE(notOwned.find("clipboard binding not owned"), std::string::npos) << notOwned;
  EXPECT_EQ(resultOf(a->request("clipboard.unregister", binding, target())), Json(nullptr));
  EXPECT_EQ(resultOf(a->request("clipboard.read", {}, target())), Json(foundation::JsonArray{}));
  EXPECT_NE(failureOf(a->request("clipboard.write", {{"items", "no items"}}, target())), "no failure");

  // Neither end detaches: the tab's leases went with it.
  a.reset();
  b.reset();
  EXPECT_EQ(framesRead(*host, 2).size(), 2u);
  EXPECT_EQ(host->line(), "quiet");
}

TEST_F(BrowserConnectionBrokerHosts, AnOperationWaitsForABusyConnectionOnlyUntilItsOwnDeadline) {
  auto host = startHost({"read", "sleep 2500", result(R"({"late":true})"), "hold"});
  auto broker = startBroker();
  ASSERT_TRUE(diagnostic(*broker, "browser.helperConnected"));
  Client a(socketPath, "client-a");
  Client b(socketPath, "client-b");
  std::optional<BrokerResponse> slow;
  std::jthread caller([&] {
    slow = a.request("connection.call",
                     {{"namespace", "tabs"},
                      {"method", "query"},
                      {"arguments", foundation::JsonArray{}},
                      {"resultContract", "required"},
                      {"timeoutMs", 10000}},
                     target());
  });
  ASSERT_EQ(framesRead(*host, 1).size(), 1u) << "the call reached the host";
  const auto started = std::chrono::steady_clock::now();
  const auto waited = failureOf(b.request("connection.event.poll", {{"timeoutMs", 300}}, target()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_NE(waited.find("browserProgram.browserCommandDeadlineExceeded"), std::string::npos) << waited;
  EXPECT_NE(waited.find("connection.event.poll"), std::string::npos) << waited;
  caller.join();
  ASSERT_TRUE(slow);
  EXPECT_EQ(resultOf(*slow), foundation::readJson(R"({"late":true})").value());
}

TEST_F(BrowserConnectionBrokerHosts, AClientsEndWaitsForAnotherClientsCallAndStillDetaches) {
  // Client B's call holds the connection longer than a release's own budget while client A ends.
  auto host = startHost({"read", result("null"), "read", result("{}"), "read", "sleep 3000", result("[]"), "read",
                         result("null"), "quiet 1000", "hold"});
  auto broker = startBroker();
  ASSERT_TRUE(diagnostic(*broker, "browser.helperConnected"));
  auto a = std::make_unique<Client>(socketPath, "client-a");
  Client b(socketPath, "client-b");
  resultOf(a->request("debugger.lease.acquire", {{"tabId", 5}, {"timeoutMs", 5000}}, target()));
  std::jthread caller([&] {
    resultOf(b.request("connection.call",
                       {{"namespace", "tabs"},
                        {"method", "query"},
                        {"arguments", foundation::JsonArray{}},
                        {"resultContract", "required"},
                        {"timeoutMs", 10000}},
                       target()));
  });
  ASSERT_EQ(framesRead(*host, 3).size(), 3u) << "client B's call reached the host";
  a.reset();
  caller.join();
  const auto detach = framesRead(*host, 1);
  ASSERT_EQ(detach.size(), 1u);
  EXPECT_NE(detach[0].find(R"("method":"detach")"), std::string::npos) << detach[0];
  EXPECT_EQ(host->line(), "quiet");
}

std::string subscribed(std::string_view event, std::string_view id) {
  return std::string(R"(answer {"kind":"api:subscribed","requestId":"$requestId","namespace":"debugger","event":")") +
         std::string(event) + R"(","subscriptionId":")" + std::string(id) + R"("})";
}
std::string unsubscribed(std::string_view id) {
  return std::string(R"(answer {"kind":"api:unsubscribed","requestId":"$requestId","subscriptionId":")") +
         std::string(id) + R"("})";
}

TEST_F(BrowserConnectionBrokerHosts, APreparedTabsSessionEventsAreItsClientsAndGoWithItsLease) {
  auto host = startHost({"read", result("null"), "read", result("{}"), "read",
                         result(R"({"flatSessionRouting":"flat-session-v1","maximumSessionIdBytes":1024})"), "read",
                         subscribed("onDetach", "detach-5"), "read", subscribed("onEvent", "flat-5"),
                         // The client's end: its event subscription, then its lease with the tab's detach watch.
                         "read", unsubscribed("flat-5"), "read", result("null"), "read", unsubscribed("detach-5"),
                         "quiet 1000", "hold"});
  auto broker = startBroker();
  ASSERT_TRUE(diagnostic(*broker, "browser.helperConnected"));
  auto a = std::make_unique<Client>(socketPath, "client-a");
  Client b(socketPath, "client-b");
  const auto unleased =
      failureOf(a->request("debugger.flatSessions.prepare", {{"tabId", 5}, {"timeoutMs", 5000}}, target()));
  EXPECT_NE(unleased.find("broker-client-lease-not-active"), std::string::npos) << unleased;
  resultOf(a->request("debugger.lease.acquire", {{"tabId", 5}, {"timeoutMs", 5000}}, target()));
  EXPECT_EQ(resultOf(a->request("debugger.flatSessions.prepare", {{"tabId", 5}, {"timeoutMs", 5000}}, target())),
            Json("flat-5"));
  const auto snapshot = resultOf(a->request("debugger.flatSessions.snapshot", {{"tabId", 5}}, target()));
  EXPECT_EQ(*snapshot.find("children"), Json(foundation::JsonArray{})) << text(snapshot);
  EXPECT_EQ(resultOf(a->request("debugger.event.dequeue", {{"subscriptionId", "flat-5"}}, target())), Json(nullptr));
  const auto notOwned = failureOf(b.request("debugger.event.dequeue", {{"subscriptionId", "flat-5"}}, target()));
  EXPECT_NE(notOwned.find("subscription-not-owned"), std::string::npos) << notOwned;

  a.reset();
  const auto frames = framesRead(*host, 8);
  ASSERT_EQ(frames.size(), 8u);
  EXPECT_NE(frames[5].find(R"("subscriptionId":"flat-5")"), std::string::npos) << frames[5];
  EXPECT_NE(frames[6].find(R"("method":"detach")"), std::string::npos) << frames[6];
  EXPECT_NE(frames[7].find(R"("subscriptionId":"detach-5")"), std::string::npos) << frames[7];
  EXPECT_EQ(host->line(), "quiet");
}

// The first member `name` anywhere in `value`, depth first.
const Json* memberAnywhere(const Json& value, std::string_view name) {
  if (const auto* object = value.ifObject()) {
    if (const auto found = object->find(name); found != object->end()) return &found->second;
    for (const auto& [key, member] : *object) {
      if (const auto* inner = memberAnywhere(member, name)) return inner;
    }
  } else if (const auto* array = value.ifArray()) {
    for (const auto& element : *array) {
      if (const auto* inner = memberAnywhere(element, name)) return inner;
    }
  }
  return nullptr;
}

// The answer a page's clipboard bridge is handed by the evaluation in `frameLine` (a "frame" line of the
// host): the text argument of its respond(...), read as JSON.
std::optional<Json> pageClipboardAnswer(const std::string& frameLine) {
  const auto frame = foundation::readJson(std::string_view(frameLine).substr(std::string_view("frame ").size()));
  const auto* expression = frame ? memberAnywhere(*frame, "expression") : nullptr;
  const auto* text = expression != nullptr ? expression->ifString() : nullptr;
  constexpr std::string_view kCall = "globalThis.__dursaBarClipboardBridge?.respond(";
  if (text == nullptr || !text->starts_with(kCall) || !text->ends_with(")")) return std::nullopt;
  const auto literal =
      foundation::readJson(std::string_view(*text).substr(kCall.size(), text->size() - kCall.size() - 1));
  if (!literal || literal->ifString() == nullptr) return std::nullopt;
  auto answer = foundation::readJson(*literal->ifString());
  return answer ? std::optional<Json>(*answer) : std::nullopt;
}

// The host's event of the page calling binding "clip" of tab 3 from `context` (8 is the main frame's page
// context the binding was registered for): `call` with the page's call id `id`.
std::string pageClipboardCall(int id, std::string_view call, std::int64_t context = 8) {
  auto payload = *foundation::readJson(call).value().ifObject();
  payload["id"] = id;
  const JsonObject parameters{{"name", "clip"}, {"executionContextId", context}, {"payload", text(Json(payload))}};
  const JsonObject event{
      {"kind", "api:event"},
      {"namespace", "debugger"},
      {"event", "onEvent"},
      {"subscriptionId", "bindings"},
      {"args", foundation::JsonArray{JsonObject{{"tabId", 3}}, Json("Runtime.bindingCalled"), parameters}}};
  return "answer " + text(Json(event));
}

TEST_F(BrowserConnectionBrokerHosts, APagesClipboardCallsReachTheVirtualClipboardOfTheClientThatRegisteredTheBinding) {
  constexpr std::string_view kUndefined = R"({"result":{"type":"undefined"}})";
  auto host = startHost({"read", subscribed("onEvent", "bindings"), "read", result("[]"),
                         // A frame or world of the tab other than the main frame's page reads first and
                         // hears nothing; the page reads, then writes items without entries; each answer is
                         // taken.
                         pageClipboardCall(7, R"({"operation":"read"})", 9),
                         pageClipboardCall(1, R"({"operation":"read"})"), "read", result(kUndefined),
                         pageClipboardCall(2, R"({"operation":"write","items":[{"entries":[]}]})"), "read",
                         result(kUndefined), "hold"});
  auto broker = startBroker();
  ASSERT_TRUE(diagnostic(*broker, "browser.helperConnected"));
  Client client(socketPath, "client-a");
  const auto items = foundation::readJson(R"([{"entries":[{"mime_type":"text/plain","text":"from the client"}]}])");
  EXPECT_EQ(resultOf(client.request("clipboard.write", {{"items", *items}}, target())), Json(nullptr));
  EXPECT_EQ(resultOf(client.request("debugger.subscribe",
                                    {{"tabId", 3},
                                     {"eventMethods", foundation::JsonArray{Json("Runtime.bindingCalled")}},
                                     {"timeoutMs", 5000}},
                                    target())),
            Json("bindings"));
  EXPECT_EQ(resultOf(client.request("clipboard.register",
                                    {{"bindingName", "clip"}, {"tabId", 3}, {"executionContextId", 8}}, target())),
            Json(nullptr));
  // Once the host has this call the page's calls follow, answered by the broker on its own.
  resultOf(client.request("connection.call",
                          {{"namespace", "tabs"},
                           {"method", "query"},
                           {"arguments", foundation::JsonArray{JsonObject{}}},
                           {"resultContract", "required"},
                           {"timeoutMs", 5000}},
                          target()));
  const auto frames = framesRead(*host, 4);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(pageClipboardAnswer(frames[2]), Json(JsonObject{{"id", 1}, {"items", *items}, {"ok", true}})) << frames[2];
  EXPECT_NE(frames[2].find(R"("contextId":8)"), std::string::npos) << frames[2];
  EXPECT_EQ(pageClipboardAnswer(frames[3]),
            Json(JsonObject{{"id", 2}, {"ok", false},
                            {"error", R"(workerProtocolViolation("clipboard entries required"))"}}))
      << frames[3];
  // The refused write left the client's clipboard as it was.
  EXPECT_EQ(resultOf(client.request("clipboard.read", {}, target())), *items);
}

}  // namespace
}  // namespace browser_provider
