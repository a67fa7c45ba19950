#include "browser_provider/transport/host_connection/native_host_connection.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "browser_provider/page_session/clipboard/browser_virtual_clipboard.hpp"
#include "browser_provider/transport/host_link/testing/scripted_bridge_host.hpp"
#include "browser_provider/transport/host_link/testing/signed_host_manifest.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using Failure = BrowserProgramFailure;
using Connection = CorvaneZurireviNativeHostConnection;
using foundation::testing::TemporaryDirectory;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view kConnectionGeneration = "0b7d5c1e-2f4a-4c8b-9e61-5d3a7f2c9b10";

std::string answerResult(std::string_view result) {
  return std::string(R"(answer {"kind":"api:result","requestId":"$requestId","result":)") + std::string(result) + "}";
}
std::string answerSubscribed(std::string_view id, std::string_view event = "onEvent") {
  return std::string(R"(answer {"kind":"api:subscribed","requestId":"$requestId","namespace":"debugger","event":")") +
         std::string(event) + R"(","subscriptionId":")" + std::string(id) + "\"}";
}
std::string answerEvent(std::string_view subscription, std::string_view source, std::string_view method,
                        std::string_view parameters = "{}") {
  return std::string(R"(answer {"kind":"api:event","namespace":"debugger","event":"onEvent","subscriptionId":")") +
         std::string(subscription) + R"(","args":[)" + std::string(source) + ",\"" + std::string(method) + "\"," +
         std::string(parameters) + "]}";
}
HostLinkDeadline within(milliseconds delay) { return HostLinkClock::now() + delay; }

// A stand-in host, signed for the test, that publishes, greets the connection and plays `steps`.
struct HostedConnection {
  HostedConnection(const TemporaryDirectory& root, std::vector<std::string> steps, std::string publish = "publish")
      : manifest(root.path()),
        host(root.path(), withGreeting(std::move(steps), std::move(publish))),
        record(host.published()) {}

  static std::vector<std::string> withGreeting(std::vector<std::string> steps, std::string publish) {
    steps.insert(steps.begin(), {std::move(publish), "accept", "ready"});
    return steps;
  }
  std::expected<std::shared_ptr<Connection>, Failure> open() {
    return Connection::open(record, std::string(kConnectionGeneration), "client-instance", within(seconds(5)),
                            manifest.check());
  }
  std::shared_ptr<Connection> opened() {
    auto connection = open();
    if (!connection) throw std::runtime_error("the connection did not open: " + connection.error().code());
    return *connection;
  }
  // The operator message of the next frame the host read.
  BrowserProgramJSONValue nextMessage() {
    for (std::string printed = host.line(); !printed.empty(); printed = host.line()) {
      if (!printed.starts_with("frame ")) continue;
      const auto frame = testJSON(printed.substr(6));
      EXPECT_EQ(*frame.findString("kind"), "bridge:request");
      return BrowserProgramJSONValue(*frame.find("message"));
    }
    throw std::runtime_error("the host read no further frame");
  }
  // The host's lines up to the end of its script.
  std::vector<std::string> remainingLines() {
    std::vector<std::string> lines;
    for (std::string printed = host.line(seconds(5)); !printed.empty(); printed = host.line(seconds(5))) {
      lines.push_back(printed);
    }
    return lines;
  }

  testing::SignedHostManifest manifest;
  testing::ScriptedBridgeHost host;
  CorvaneZurireviBrowserDiscoveryRecord record;
};

TEST(NativeHostConnectionOpening, AHostIsRefusedForItsProcessOrOldProtocolAndTheSocketCloses) {
  const struct {
    std::string publish;
    std::optional<Failure> failure;
  } cases[] = {
      {"publish", std::nullopt},
      {R"(publish {"hostPid":1})", Failure::peerIdentityMismatch("record-host-pid")},
      {R"(publish {"bridgeProtocolVersion":"1.0.0"})",
       Failure::bridgeHandshakeInvalid("authenticated-helper-protocol-upgrade-required")},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.publish);
    TemporaryDirectory root;
    // The pid case never greets: the host's "ready" step then fails on the closed socket.
    HostedConnection hosted(root, {"wait-close"}, test.publish);
    auto connection = hosted.open();
    if (!test.failure) {
      ASSERT_TRUE(connection.has_value()) << connection.error().code();
      EXPECT_TRUE((*connection)->isAlive());
      EXPECT_FALSE((*connection)->bridgeSessionID().empty());
      connection->reset();
    } else {
      ASSERT_FALSE(connection.has_value());
      EXPECT_EQ(connection.error(), *test.failure);
    }
    const auto lines = hosted.remainingLines();
    EXPECT_FALSE(lines.empty());
  }
}

TEST(NativeHostConnectionLeases, TwoLeasesAttachOnceAndDetachOnceWithFocusEmulation) {
  TemporaryDirectory root;
  HostedConnection hosted(root, {"read", answerResult("null"), "read", answerResult("{}"), "read",
                                 answerResult("null"), "wait-close"});
  auto connection = hosted.opened();
  ASSERT_TRUE(connection->acquireDebuggerLease(5, within(seconds(5))));
  ASSERT_TRUE(connection->acquireDebuggerLease(5, within(seconds(5))));
  EXPECT_EQ(connection->debuggerLeaseCount(5), 2);
  ASSERT_TRUE(connection->releaseDebuggerLease(5, within(seconds(5))));
  ASSERT_TRUE(connection->releaseDebuggerLease(5, within(seconds(5))));
  EXPECT_EQ(connection->releaseDebuggerLease(5, within(seconds(5))),
            std::unexpected(Failure::zurireviResponseInvalid("debugger.detach", "debugger-lease-not-active")));
  EXPECT_EQ(connection->acquireDebuggerLease(0, within(seconds(5))),
            std::unexpected(Failure::workerProtocolViolation("debugger lease tab id invalid")));
  const auto attach = hosted.nextMessage();
  EXPECT_EQ(attach, testJSON(R"({"kind":"api:call","namespace":"debugger","method":"attach","args":[{"tabId":5},"1.3"],"requestId":"1"})"));
  EXPECT_EQ(hosted.nextMessage(),
            testJSON(R"({"kind":"api:call","namespace":"debugger","method":"sendCommand","requestId":"2",
                         "args":[{"tabId":5},"Emulation.setFocusEmulationEnabled",{"enabled":true}]})"));
  EXPECT_EQ(*hosted.nextMessage().findString("method"), "detach");
  connection.reset();
  EXPECT_EQ(hosted.remainingLines(), std::vector<std::string>{"closed"});
}

TEST(NativeHostConnectionLeases, AFocusAnswerThatIsNotEmptyDetachesAndFails) {
  TemporaryDirectory root;
  HostedConnection hosted(root, {"read", answerResult("null"), "read", answerResult(R"({"ok":true})"), "read",
                                 answerResult("null"), "wait-close"});
  auto connection = hosted.opened();
  EXPECT_EQ(connection->acquireDebuggerLease(5, within(seconds(5))),
            std::unexpected(Failure::zurireviResponseInvalid("Emulation.setFocusEmulationEnabled",
                                                             "focus-emulation-response-not-empty-object")));
  EXPECT_EQ(connection->debuggerLeaseCount(5), 0);
  EXPECT_TRUE(connection->isAlive());
  hosted.nextMessage();
  hosted.nextMessage();
  EXPECT_EQ(*hosted.nextMessage().findString("method"), "detach");
}

TEST(NativeHostConnectionLeases, TheLastLeaseOfATabDetachedFromOutsideIsReleasedWithoutADetach) {
  TemporaryDirectory root;
  HostedConnection hosted(
      root, {"read", answerSubscribed("gone-watch", "onDetach"), "read", answerResult("null"), "read", answerResult("{}"),
             R"(answer {"kind":"api:event","namespace":"debugger","event":"onDetach","subscriptionId":"gone-watch","args":[{"tabId":6},"canceled_by_user"]})",
             "read", answerResult("null"), "read", answerResult("{}"), "wait-close"});
  auto connection = hosted.opened();
  ASSERT_TRUE(connection->subscribeDebuggerEvents(6, within(seconds(5)), DebuggerEventMethods{"Debugger.detached"},
                                                  false, "onDetach"));
  ASSERT_TRUE(connection->acquireDebuggerLease(6, within(seconds(5))));
  ASSERT_EQ(connection->pollZurireviEvents(HostLinkClock::now() + seconds(5)), true);
  EXPECT_EQ(connection->acquireDebuggerLease(6, within(seconds(5))),
            std::unexpected(Failure::zurireviAPIError("NOT_ATTACHED",
                                                      "root debugger attachment ended; existing leases are stale")));
  ASSERT_TRUE(connection->releaseDebuggerLease(6, within(seconds(5))));
  ASSERT_TRUE(connection->acquireDebuggerLease(6, within(seconds(5))));
  std::vector<std::string> methods;
  for (int i = 0; i < 5; ++i) {
    const auto message = hosted.nextMessage();
    methods.push_back(message.findString("method") ? *message.findString("method") : *message.findString("kind"));
  }
  EXPECT_EQ(methods, (std::vector<std::string>{"api:subscribe", "attach", "sendCommand", "attach", "sendCommand"}));
}

TEST(NativeHostConnectionExchange, AnswersThatBreakTheProtocolCloseTheConnection) {
  const struct {
    std::string step;
    std::string evidence;
  } cases[] = {
      {R"(answer {"kind":"api:result","requestId":"77","result":null})", "zurirevi-request-correlation-invalid"},
      {R"(answer {"kind":"api:result","result":null})", "zurirevi-response-request-id-missing"},
      {R"(send {"kind":"bridge:operator","protocolVersion":"2.0.0","message":{"kind":"api:result"}})",
       "bridge-envelope-invalid"},
      {R"(answer {"kind":"api:result","requestId":"$requestId","result":null,"protocolVersion":"9"})",
       "bridge-envelope-invalid"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.step);
    TemporaryDirectory root;
    HostedConnection hosted(root, {"read", test.step, "wait-close"});
    auto connection = hosted.opened();
    EXPECT_EQ(connection->callDebugger("detach", {foundation::JsonObject{{"tabId", 2}}}, within(seconds(5)),
                                       ZurireviResultContract::voidResult),
              std::unexpected(Failure::zurireviResponseInvalid("debugger.detach", test.evidence)));
    EXPECT_FALSE(connection->isAlive());
    EXPECT_EQ(hosted.remainingLines().back(), "closed");
  }
}

// The host's frame of `payload` as its bytes, for frames the stand-in's own writer would not make.
std::string rawFrame(std::string_view payload) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((payload.size() >> shift) & 0xFF));
  bytes.append(payload);
  std::string hex = "raw ";
  for (const unsigned char byte : bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0xF]);
  }
  return hex;
}

// One evaluate-like call answered by `steps`, through the decoding call or the one passing the result on,
// with whether the connection lived on.
struct CallOutcome {
  std::expected<BrowserProgramJSONValue, Failure> result;
  bool alive = false;
};
CallOutcome callAnsweredBy(const std::vector<std::string>& steps, ZurireviResultContract contract, bool passing) {
  TemporaryDirectory root;
  std::vector<std::string> script{"read"};
  script.insert(script.end(), steps.begin(), steps.end());
  script.push_back("wait-close");
  HostedConnection hosted(root, script);
  auto connection = hosted.opened();
  const foundation::JsonArray arguments{foundation::JsonObject{{"tabId", 2}}, foundation::Json("Runtime.evaluate")};
  const ZurireviExchangeOptions options{within(seconds(5)), nullptr, {}, std::nullopt, false};
  CallOutcome outcome;
  if (!passing) {
    outcome.result = connection->callOperator("debugger", "sendCommand", arguments, contract, options);
  } else if (auto passed = connection->callOperatorPassingResult("debugger", "sendCommand", arguments, contract, options)) {
    // What the broker passes on must be a text its client decodes.
    auto decoded = decodeBrowserProgramJSON(passed->text());
    EXPECT_TRUE(decoded.has_value()) << passed->text();
    outcome.result = decoded ? std::move(*decoded) : BrowserProgramJSONValue();
  } else {
    outcome.result = std::unexpected(std::move(passed).error());
  }
  outcome.alive = connection->isAlive();
  return outcome;
}

// The result passed on as text is decided by the envelope reader: each frame is refused, answered or
// taken for the same reason, with the same failure, as when the whole frame is decoded.
TEST(NativeHostConnectionPassedResult, EveryFrameEndsTheCallAsTheDecodingCallEndsIt) {
  const auto deep = std::string(1100, '[') + std::string(1100, ']');
  const struct {
    std::string name;
    std::vector<std::string> steps;
    ZurireviResultContract contract = ZurireviResultContract::value;
  } cases[] = {
      {"a string", {answerResult(R"({"result":{"type":"string","value":"caf\u00e9 \"x\" </a>"}})")}},
      {"an object of many kinds", {answerResult(R"({"a":[1,-2,3.5,true,null,{"b":{}}],"c":""})")}},
      {"a void call's null", {answerResult("null")}, ZurireviResultContract::voidResult},
      {"a void call with a value", {answerResult("{}")}, ZurireviResultContract::voidResult},
      {"no result", {R"(answer {"kind":"api:result","requestId":"$requestId"})"}},
      {"the host's error", {R"(answer {"kind":"api:error","requestId":"$requestId","code":"X","message":"no"})"}},
      {"another request's answer", {R"(answer {"kind":"api:result","requestId":"77","result":1})"}},
      {"a message of another version", {R"(answer {"kind":"api:result","requestId":"$requestId","result":1,"protocolVersion":"9"})"}},
      {"an envelope of no session", {R"(send {"kind":"bridge:operator","protocolVersion":"2.0.0","message":{"kind":"api:result"}})"}},
      {"a truncated frame", {rawFrame(R"({"kind":"bridge:operator","message":{"kind":"api:result")")}},
      {"an envelope with a repeated key", {rawFrame(R"({"kind":"bridge:operator","kind":"bridge:operator"})")}},
      {"an envelope with equivalent keys", {rawFrame("{\"caf\\u00e9\":1,\"cafe\\u0301\":2}")}},
      {"a number beyond a double", {rawFrame(R"({"kind":"bridge:operator","n":1e400})")}},
      {"text that is not UTF-8", {rawFrame("{\"kind\":\"\xc3\x28\"}")}},
      {"nesting past the limit", {rawFrame(R"({"kind":)" + deep + "}")}},
      {"an array", {rawFrame("[]")}},
      {"a length past the frame limit", {"raw ffffffff"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const auto decoding = callAnsweredBy(test.steps, test.contract, false);
    const auto passing = callAnsweredBy(test.steps, test.contract, true);
    EXPECT_EQ(passing.result, decoding.result);
    EXPECT_EQ(passing.alive, decoding.alive);
  }
}

// The large answer is the reason for passing it: its text arrives whole and as the host wrote it.
TEST(NativeHostConnectionPassedResult, ALargeResultIsPassedAsTheHostsBytes) {
  TemporaryDirectory root;
  constexpr std::size_t kBytes = 8u << 20;
  HostedConnection hosted(root, {"serve " + std::to_string(kBytes) +
                                 R"( {"kind":"api:result","requestId":"$requestId","result":{"value":"$string"}})"});
  auto connection = hosted.opened();
  auto passed = connection->callOperatorPassingResult("debugger", "sendCommand", {foundation::JsonObject{{"tabId", 2}}},
                                                      ZurireviResultContract::value,
                                                      {within(seconds(20)), nullptr, {}, std::nullopt, false});
  ASSERT_TRUE(passed.has_value()) << passed.error().code();
  EXPECT_EQ(passed->text(), R"({"value":")" + std::string(kBytes, 'x') + "\"}");
  EXPECT_TRUE(connection->isAlive());
}

TEST(NativeHostConnectionExchange, AStrayAnswerClosesAPollAndAPassedDeadlineSendsNothing) {
  TemporaryDirectory root;
  HostedConnection hosted(root, {"read", answerResult("null"), answerResult("null"), "wait-close"});
  auto connection = hosted.opened();
  EXPECT_EQ(connection->callDebugger("detach", {foundation::JsonObject{{"tabId", 2}}}, HostLinkClock::now() - seconds(1),
                                     ZurireviResultContract::voidResult),
            std::unexpected(Failure::browserCommandDeadlineExceeded("debugger.detach")));
  EXPECT_TRUE(connection->isAlive());
  EXPECT_TRUE(connection->callDebugger("detach", {foundation::JsonObject{{"tabId", 2}}}, within(seconds(5)),
                                       ZurireviResultContract::voidResult));
  // The second copy of the answer is read as an answer to nothing the connection asked.
  EXPECT_EQ(connection->pollZurireviEvents(HostLinkClock::now() + seconds(5)),
            std::unexpected(Failure::zurireviResponseInvalid("api.event.poll", "unexpected-correlated-response")));
  // The request refused before writing still took its id.
  EXPECT_EQ(*hosted.nextMessage().findString("requestId"), "2");
}

TEST(NativeHostConnectionExchange, ALateAnswerAfterASilenceIsDroppedAndTheNextExchangeGoesOn) {
  TemporaryDirectory root;
  HostedConnection hosted(root, {"read", "sleep 400", answerResult("null"), "read", answerResult(R"({"n":2})"), "wait-close"});
  auto connection = hosted.opened();
  const auto requestID = connection->nextRequestID();
  const foundation::JsonObject call{{"kind", "api:call"}, {"namespace", "tabs"}, {"method", "get"},
                                    {"args", foundation::JsonArray{}}, {"requestId", requestID}};
  EXPECT_EQ(connection->exchangeZurireviMessage(call, requestID, "tabs.get", {within(milliseconds(150)), nullptr, {}, std::nullopt, true}),
            std::unexpected(Failure::browserCommandDeadlineExceeded("tabs.get")));
  EXPECT_TRUE(connection->isAlive());
  std::this_thread::sleep_for(milliseconds(400));
  auto next = connection->callDebugger("getCapabilities", {}, within(seconds(5)), ZurireviResultContract::value);
  ASSERT_TRUE(next.has_value()) << next.error().code();
  EXPECT_EQ(*next, testJSON(R"({"n":2})"));
}

TEST(NativeHostConnectionEvents, SubscribedEventsAreBufferedAndAnUnknownSubscriptionClosesTheConnection) {
  TemporaryDirectory root;
  HostedConnection hosted(root, {"read", answerSubscribed("sub-1"),
                                 answerEvent("sub-1", R"({"tabId":4})", "Page.loadEventFired", R"({"at":1})"),
                                 answerEvent("other", R"({"tabId":4})", "Page.loadEventFired"), "wait-close"});
  auto connection = hosted.opened();
  EXPECT_EQ(connection->subscribeDebuggerEvents(4, within(seconds(5)), DebuggerEventMethods{}, false),
            std::unexpected(Failure::workerProtocolViolation("debugger event method set invalid")));
  auto id = connection->subscribeDebuggerEvents(4, within(seconds(5)), std::nullopt, false);
  ASSERT_TRUE(id.has_value()) << id.error().code();
  EXPECT_EQ(*id, "sub-1");
  EXPECT_EQ(connection->subscriptions().debugger("sub-1")->eventMethods, defaultLifecycleEventMethods());
  auto event = connection->waitForDebuggerEvent("sub-1", HostLinkClock::now() + kWaitLimit);
  ASSERT_TRUE(event.has_value()) << event.error().code();
  EXPECT_EQ(*event, (CorvaneZurireviDebuggerLifecycleEvent{"Page.loadEventFired", {{"at", 1}}, false, std::nullopt}));
  EXPECT_EQ(connection->waitForDebuggerEvent("sub-1", HostLinkClock::now() + kWaitLimit),
            std::unexpected(Failure::zurireviResponseInvalid("debugger.onEvent", "event-shape-invalid")));
  EXPECT_FALSE(connection->isAlive());
  // The refused method set never reached the host: its first request was the subscription that followed.
  EXPECT_EQ(*hosted.nextMessage().findString("requestId"), "1");
}

TEST(NativeHostConnectionEvents, WaitsAndPollsEndAtTheirDeadlinesWithTheConnectionOpen) {
  TemporaryDirectory root;
  HostedConnection hosted(root, {"read", answerSubscribed("quiet"), "wait-close"});
  auto connection = hosted.opened();
  ASSERT_TRUE(connection->subscribeDebuggerEvents(4, within(seconds(5)), std::nullopt, false));
  EXPECT_EQ(connection->waitForDebuggerEvent("quiet", HostLinkClock::now() + milliseconds(100)), std::nullopt);
  EXPECT_EQ(connection->pollZurireviEvents(HostLinkClock::now() + milliseconds(100)), false);
  EXPECT_EQ(connection->pollZurireviEvents(HostLinkClock::now() - milliseconds(1)), false);
  EXPECT_EQ(connection->waitForDebuggerEvent("missing", HostLinkClock::now() + milliseconds(100)),
            std::unexpected(Failure::zurireviResponseInvalid("debugger.onEvent.wait", "subscription-not-active")));
  EXPECT_TRUE(connection->isAlive());
}

TEST(NativeHostConnectionEvents, ADialogOnTheCommandsTabInterruptsItAndItsAnswerIsDroppedLater) {
  TemporaryDirectory root;
  HostedConnection hosted(root, {"read", answerSubscribed("dialogs"), "read",
                                 answerEvent("dialogs", R"({"tabId":4})", "Page.javascriptDialogOpening", R"({"message":"?"})"),
                                 answerResult("{}"), "wait-close"});
  auto connection = hosted.opened();
  ASSERT_TRUE(connection->subscribeDebuggerEvents(4, within(seconds(5)), DebuggerEventMethods{"Page.javascriptDialogOpening"}, true));
  const auto requestID = connection->nextRequestID();
  const foundation::JsonObject call{{"kind", "api:call"},
                                    {"namespace", "debugger"},
                                    {"method", "sendCommand"},
                                    {"args", foundation::JsonArray{foundation::JsonObject{{"tabId", 4}}, "Input.dispatchKeyEvent",
                                                                   foundation::JsonObject{}}},
                                    {"requestId", requestID}};
  EXPECT_EQ(connection->exchangeZurireviMessage(call, requestID, "debugger.sendCommand",
                                                {within(seconds(5)), nullptr, {"Page.javascriptDialogOpening"}, 4, false}),
            std::unexpected(Failure::browserCommandInterrupted("debugger.sendCommand", "Page.javascriptDialogOpening")));
  EXPECT_EQ(connection->subscriptions().debugger("dialogs")->bufferedEvents.size(), 1u);
  EXPECT_EQ(connection->pollZurireviEvents(HostLinkClock::now() + milliseconds(300)), false);
  EXPECT_TRUE(connection->isAlive());
}

TEST(NativeHostConnectionFlatSessions, TheCapabilityContractIsExactAndPreparingTwiceSubscribesDetachOnce) {
  TemporaryDirectory root;
  const std::string capability = R"({"flatSessionRouting":"flat-session-v1","maximumSessionIdBytes":1024})";
  HostedConnection hosted(
      root, {"read", answerResult("null"), "read", answerResult("{}"),
             "read", R"(answer {"kind":"api:error","requestId":"$requestId","code":"METHOD_NOT_FOUND","message":"no"})",
             "read", answerResult(R"({"flatSessionRouting":"flat-session-v1","maximumSessionIdBytes":1024,"x":1})"),
             "read", answerResult(capability), "read", answerSubscribed("detach-7", "onDetach"), "read", answerSubscribed("flat-1"),
             "read", answerResult(capability), "read", answerSubscribed("flat-2"), "wait-close"});
  auto connection = hosted.opened();
  EXPECT_EQ(connection->prepareFlatSessionRouting(7, within(seconds(5))),
            std::unexpected(Failure::zurireviResponseInvalid("debugger.getCapabilities", "root-lease-required")));
  ASSERT_TRUE(connection->acquireDebuggerLease(7, within(seconds(5))));
  EXPECT_EQ(connection->prepareFlatSessionRouting(7, within(seconds(5))),
            std::unexpected(Failure::zurireviResponseInvalid("debugger.getCapabilities", "flat-session-routing-unsupported")));
  EXPECT_EQ(connection->prepareFlatSessionRouting(7, within(seconds(5))),
            std::unexpected(Failure::zurireviResponseInvalid("debugger.getCapabilities",
                                                             "flat-session-capability-contract-invalid")));
  EXPECT_EQ(connection->prepareFlatSessionRouting(7, within(seconds(5))), "flat-1");
  EXPECT_EQ(connection->prepareFlatSessionRouting(7, within(seconds(5))), "flat-2");
  EXPECT_EQ(connection->subscriptions().debuggerCount(), 3u);
  EXPECT_TRUE(connection->flatSessions().enabled());
  EXPECT_TRUE(connection->isAlive());
}

TEST(NativeHostConnectionFlatSessions, AGoneTabsLeaseIsForgottenAndItsDetachSubscriptionEnded) {
  TemporaryDirectory root;
  const std::string capability = R"({"flatSessionRouting":"flat-session-v1","maximumSessionIdBytes":1024})";
  HostedConnection hosted(root, {"read", answerResult("null"), "read", answerResult("{}"), "read", answerResult(capability),
                                 "read", answerSubscribed("detach-8", "onDetach"), "read", answerSubscribed("flat-8"), "read",
                                 R"(answer {"kind":"api:unsubscribed","requestId":"$requestId","subscriptionId":"detach-8"})",
                                 "wait-close"});
  auto connection = hosted.opened();
  ASSERT_TRUE(connection->acquireDebuggerLease(8, within(seconds(5))));
  ASSERT_TRUE(connection->prepareFlatSessionRouting(8, within(seconds(5))));
  EXPECT_EQ(connection->discardGoneTabLease(0),
            std::unexpected(Failure::workerProtocolViolation("gone debugger lease tab id invalid")));
  ASSERT_TRUE(connection->discardGoneTabLease(8));
  EXPECT_EQ(connection->debuggerLeaseCount(8), 0);
  EXPECT_FALSE(connection->flatSessions().hasRoot(8));
  EXPECT_EQ(connection->subscriptions().debugger("detach-8"), nullptr);
  EXPECT_NE(connection->subscriptions().debugger("flat-8"), nullptr);
  for (int i = 0; i < 5; ++i) hosted.nextMessage();
  EXPECT_EQ(hosted.nextMessage(),
            testJSON(R"({"kind":"api:unsubscribe","subscriptionId":"detach-8","requestId":"6"})"));
}

TEST(NativeHostConnectionEvents, DownloadEventsArriveOnTheirSubscription) {
  TemporaryDirectory root;
  HostedConnection hosted(
      root, {"read",
             R"(answer {"kind":"api:subscribed","requestId":"$requestId","namespace":"downloads","event":"onCreated","subscriptionId":"dl"})",
             R"(answer {"kind":"api:event","namespace":"downloads","event":"onCreated","subscriptionId":"dl","args":[{"id":3}]})",
             "wait-close"});
  auto connection = hosted.opened();
  auto id = connection->subscribeDownloadEvents(CorvaneZurireviDownloadEventName::created, within(seconds(5)));
  ASSERT_TRUE(id.has_value()) << id.error().code();
  ASSERT_EQ(connection->pollZurireviEvents(HostLinkClock::now() + seconds(5)), true);
  EXPECT_EQ(connection->subscriptions().dequeueDownload("dl").value(),
            (CorvaneZurireviDownloadEvent{CorvaneZurireviDownloadEventName::created, foundation::JsonObject{{"id", 3}}}));
  EXPECT_EQ(connection->unsubscribeDownloadEvents("other", within(seconds(5))),
            std::unexpected(Failure::zurireviResponseInvalid("downloads.unsubscribe", "subscription-not-active")));
  EXPECT_EQ(hosted.nextMessage(),
            testJSON(R"({"kind":"api:subscribe","namespace":"downloads","event":"onCreated","requestId":"1"})"));
}

// Binding "clip" on tab 3 reads and writes `clipboard` for context 8, its calls arriving on a subscription the host
// answers as "bindings".
bool bindClipboard(Connection& connection, BrowserVirtualClipboard& clipboard) {
  return connection.subscribeDebuggerEvents(3, within(seconds(5)), DebuggerEventMethods{"Runtime.bindingCalled"}, false) &&
         connection.installClipboardBinding(
             {"session-a", "clip", 3, 8, [&clipboard]() -> HostConnectionResult { return clipboard.read(); },
              [&clipboard](const foundation::Json& items) { return clipboard.write(items); }});
}

TEST(NativeHostConnectionClipboard, APageCallIsAnsweredConfirmedAndABadPageAnswerCostsOnlyItsBinding) {
  TemporaryDirectory root;
  const auto call = [](int id) {
    return answerEvent("bindings", R"({"tabId":3})", "Runtime.bindingCalled",
                       R"({"name":"clip","executionContextId":8,"payload":"{\"id\":)" + std::to_string(id) +
                           R"(,\"operation\":\"read\"}"})");
  };
  // Calls 2 and 3 are both pending when the page answers 3 wrongly; the result for 2 comes after.
  HostedConnection hosted(root, {"read", answerSubscribed("bindings"), call(1), "read",
                                 answerResult(R"({"result":{"type":"undefined"}})"), call(2), call(3), "read", "read",
                                 answerResult(R"({"result":{"type":"string","value":"x"}})"),
                                 R"(answer {"kind":"api:result","requestId":"3","result":{"result":{"type":"undefined"}}})",
                                 call(4), "wait-close"});
  auto connection = hosted.opened();
  BrowserVirtualClipboard clipboard;
  ASSERT_TRUE(bindClipboard(*connection, clipboard));
  const auto drain = [&connection] {
    while (connection->pollZurireviEvents(HostLinkClock::now() + milliseconds(300)).value_or(false)) {
    }
  };
  drain();
  EXPECT_EQ(connection->clipboardResponses().pendingCount(), 0u);
  EXPECT_EQ(connection->clipboardInstallations().size(), 0u);
  EXPECT_TRUE(connection->isAlive());
  hosted.nextMessage();
  const auto delivery = hosted.nextMessage();
  EXPECT_EQ(delivery.find("args")->ifArray()->at(2),
            testJSON(R"j({"contextId":8,"returnByValue":true,"expression":"globalThis.__dursaBarClipboardBridge?.respond(\"{\\\"id\\\":1,\\\"items\\\":[],\\\"ok\\\":true}\")"})j"));
  EXPECT_EQ(*hosted.nextMessage().findString("method"), "sendCommand");
}

TEST(NativeHostConnectionClipboard, APageThatNeverTakesItsAnswerLosesItsBindingAndTheExchangeStillEnds) {
  TemporaryDirectory root;
  HostedConnection hosted(
      root, {"read", answerSubscribed("bindings"), "read",
             answerEvent("bindings", R"({"tabId":3})", "Runtime.bindingCalled",
                         R"({"name":"clip","executionContextId":8,"payload":"{\"id\":1,\"operation\":\"read\"}"})"),
             "read", R"(answer {"kind":"api:result","requestId":"2","result":{"n":1}})", "sleep 600",
             answerResult(R"({"result":{"type":"undefined"}})"), "wait-close"});
  auto connection = hosted.opened();
  BrowserVirtualClipboard clipboard;
  ASSERT_TRUE(bindClipboard(*connection, clipboard));
  auto answered = connection->callDebugger("getCapabilities", {}, within(milliseconds(300)), ZurireviResultContract::value);
  ASSERT_TRUE(answered.has_value()) << answered.error().code();
  EXPECT_EQ(*answered, testJSON(R"({"n":1})"));
  EXPECT_EQ(connection->clipboardInstallations().size(), 0u);
  EXPECT_EQ(connection->clipboardResponses().pendingCount(), 0u);
  // The page's late confirmation is dropped.
  EXPECT_EQ(connection->pollZurireviEvents(HostLinkClock::now() + seconds(1)), false);
  EXPECT_TRUE(connection->isAlive());
}

TEST(NativeHostConnectionClipboard, ACallFromAChildSessionFailsTheExchangeAndItsAnswerIsDroppedLater) {
  TemporaryDirectory root;
  HostedConnection hosted(
      root, {"read", answerSubscribed("bindings"), "read",
             answerEvent("bindings", R"({"tabId":3,"sessionId":"S1"})", "Runtime.bindingCalled",
                         R"({"name":"clip","executionContextId":8,"payload":"{\"id\":1,\"operation\":\"read\"}"})"),
             answerResult("{}"), "wait-close"});
  auto connection = hosted.opened();
  BrowserVirtualClipboard clipboard;
  ASSERT_TRUE(bindClipboard(*connection, clipboard));
  EXPECT_EQ(connection->callDebugger("getCapabilities", {}, within(seconds(5)), ZurireviResultContract::value),
            std::unexpected(Failure::zurireviResponseInvalid("clipboard.bindingCalled",
                                                             "unregistered-or-invalid-binding-context")));
  EXPECT_EQ(connection->clipboardResponses().pendingCount(), 0u);
  EXPECT_EQ(connection->pollZurireviEvents(HostLinkClock::now() + milliseconds(300)), false);
  EXPECT_TRUE(connection->isAlive());
}

TEST(NativeHostConnectionClipboard, ACallsCopyOnAnotherTabsSubscriptionIsDroppedAndTheExchangeGoesOn) {
  TemporaryDirectory root;
  HostedConnection hosted(
      root, {"read", answerSubscribed("bindings"), "read", answerSubscribed("other-tab"), "read",
             answerEvent("other-tab", R"({"tabId":3})", "Runtime.bindingCalled",
                         R"({"name":"clip","executionContextId":8,"payload":"{\"id\":1,\"operation\":\"read\"}"})"),
             answerResult(R"({"n":2})"), "wait-close"});
  auto connection = hosted.opened();
  BrowserVirtualClipboard clipboard;
  ASSERT_TRUE(bindClipboard(*connection, clipboard));
  ASSERT_TRUE(connection->subscribeDebuggerEvents(4, within(seconds(5)), DebuggerEventMethods{"Runtime.bindingCalled"},
                                                  false));
  EXPECT_EQ(connection->callDebugger("getCapabilities", {}, within(seconds(5)), ZurireviResultContract::value),
            testJSON(R"({"n":2})"));
  EXPECT_EQ(connection->clipboardResponses().pendingCount(), 0u);
  EXPECT_EQ(connection->clipboardInstallations().size(), 1u);
  EXPECT_TRUE(connection->subscriptions().debugger("other-tab")->bufferedEvents.empty());
}

TEST(NativeHostConnectionClipboard, ACallFromAnotherContextOfTheTabGetsNothingAndTheExchangeGoesOn) {
  TemporaryDirectory root;
  const auto readFrom = [](int context) {
    return answerEvent("bindings", R"({"tabId":3})", "Runtime.bindingCalled",
                       R"({"name":"clip","executionContextId":)" + std::to_string(context) +
                           R"(,"payload":"{\"id\":1,\"operation\":\"read\"}"})");
  };
  HostedConnection hosted(root, {"read", answerSubscribed("bindings"), "read", readFrom(9), answerResult(R"({"n":2})"),
                                 readFrom(8), "read", answerResult(R"({"result":{"type":"undefined"}})"),
                                 "wait-close"});
  auto connection = hosted.opened();
  BrowserVirtualClipboard clipboard;
  ASSERT_TRUE(bindClipboard(*connection, clipboard));
  EXPECT_EQ(connection->callDebugger("getCapabilities", {}, within(seconds(5)), ZurireviResultContract::value),
            testJSON(R"({"n":2})"));
  EXPECT_EQ(connection->clipboardResponses().pendingCount(), 0u);
  EXPECT_EQ(connection->clipboardInstallations().size(), 1u);
  // Nor does the call reach the subscription's queue as an ordinary event.
  EXPECT_TRUE(connection->subscriptions().debugger("bindings")->bufferedEvents.empty());
  while (connection->pollZurireviEvents(HostLinkClock::now() + milliseconds(300)).value_or(false)) {
  }
  hosted.nextMessage();
  hosted.nextMessage();
  // The only answer written goes to the installed context.
  const auto delivery = hosted.nextMessage();
  EXPECT_EQ(*delivery.find("args")->ifArray()->at(2).find("contextId"), foundation::Json(8));
  EXPECT_TRUE(connection->isAlive());
}

TEST(NativeHostConnectionEvents, EventsOfASubscriptionWhoseAnswerCameLateAreDropped) {
  TemporaryDirectory root;
  HostedConnection hosted(
      root, {"read", answerSubscribed("bindings"), "read",
             answerEvent("bindings", R"({"tabId":3,"sessionId":"S1"})", "Runtime.bindingCalled",
                         R"({"name":"clip","executionContextId":8,"payload":"{}"})"),
             answerSubscribed("late"), answerEvent("late", R"({"tabId":3})", "Page.loadEventFired"), "wait-close"});
  auto connection = hosted.opened();
  BrowserVirtualClipboard clipboard;
  ASSERT_TRUE(bindClipboard(*connection, clipboard));
  EXPECT_EQ(connection->subscribeDebuggerEvents(3, within(seconds(5)), std::nullopt, false),
            std::unexpected(Failure::zurireviResponseInvalid("clipboard.bindingCalled",
                                                             "unregistered-or-invalid-binding-context")));
  const auto until = HostLinkClock::now() + milliseconds(400);
  while (HostLinkClock::now() < until) ASSERT_TRUE(connection->pollZurireviEvents(until).has_value());
  EXPECT_TRUE(connection->isAlive());
  EXPECT_EQ(connection->subscriptions().debugger("late"), nullptr);
}

TEST(NativeHostConnectionClipboard, AnExchangesAnswerWaitsForThePagesConfirmationAndMayComeOnlyOnce) {
  const std::string callEvent = answerEvent("bindings", R"({"tabId":3})", "Runtime.bindingCalled",
                                            R"({"name":"clip","executionContextId":8,"payload":"{\"id\":1,\"operation\":\"read\"}"})");
  const std::string primary = R"(answer {"kind":"api:result","requestId":"2","result":{"n":1}})";
  const struct {
    std::vector<std::string> afterDelivery;
    std::optional<Failure> failure;
  } cases[] = {
      {{primary, answerResult(R"({"result":{"type":"undefined"}})")}, std::nullopt},
      {{primary, primary}, Failure::zurireviResponseInvalid("debugger.getCapabilities", "duplicate-primary-response")},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.afterDelivery.back());
    TemporaryDirectory root;
    std::vector<std::string> steps{"read", answerSubscribed("bindings"), "read", callEvent, "read"};
    steps.insert(steps.end(), test.afterDelivery.begin(), test.afterDelivery.end());
    steps.push_back("wait-close");
    HostedConnection hosted(root, steps);
    auto connection = hosted.opened();
    BrowserVirtualClipboard clipboard;
    ASSERT_TRUE(bindClipboard(*connection, clipboard));
    auto answered = connection->callDebugger("getCapabilities", {}, within(seconds(5)), ZurireviResultContract::value);
    if (test.failure) {
      EXPECT_EQ(answered, std::unexpected(*test.failure));
      EXPECT_FALSE(connection->isAlive());
    } else {
      EXPECT_EQ(answered, testJSON(R"({"n":1})"));
      EXPECT_EQ(connection->clipboardResponses().pendingCount(), 0u);
      EXPECT_EQ(connection->clipboardInstallations().size(), 1u);
    }
  }
}

TEST(NativeHostConnectionClipboard, APageThatFloodsItsBindingLosesItAndTheConnectionStays) {
  TemporaryDirectory root;
  const auto perBinding = BrowserClipboardResponseLedger::kMaximumPendingPerBinding;
  std::vector<std::string> steps{"read", answerSubscribed("bindings")};
  for (std::int64_t call = 1; call <= perBinding + 1; ++call) {
    steps.push_back(answerEvent("bindings", R"({"tabId":3})", "Runtime.bindingCalled",
                                R"({"name":"clip","executionContextId":8,"payload":"{\"id\":)" + std::to_string(call) +
                                    R"(,\"operation\":\"read\"}"})"));
  }
  for (std::int64_t delivery = 0; delivery < perBinding; ++delivery) steps.push_back("read");
  // The deliveries carried ids 2 to 33; their results come after the binding was given up.
  for (std::int64_t id = 2; id <= perBinding + 1; ++id) {
    steps.push_back(R"(answer {"kind":"api:result","requestId":")" + std::to_string(id) +
                    R"(","result":{"result":{"type":"undefined"}}})");
  }
  steps.push_back("wait-close");
  HostedConnection hosted(root, steps);
  auto connection = hosted.opened();
  BrowserVirtualClipboard clipboard;
  ASSERT_TRUE(bindClipboard(*connection, clipboard));
  const auto until = HostLinkClock::now() + milliseconds(800);
  while (HostLinkClock::now() < until) ASSERT_TRUE(connection->pollZurireviEvents(until).has_value());
  EXPECT_EQ(connection->clipboardInstallations().size(), 0u);
  EXPECT_EQ(connection->clipboardResponses().pendingCount(), 0u);
  EXPECT_TRUE(connection->isAlive());
}

TEST(NativeHostConnectionPump, ThePumpBuffersIdleEventsStartsOnceAndEndsWithTheConnection) {
  TemporaryDirectory root;
  HostedConnection hosted(root, {"read", answerSubscribed("idle"), "sleep 100",
                                 answerEvent("idle", R"({"tabId":4})", "Page.frameNavigated"), "wait-close"});
  auto connection = hosted.opened();
  ASSERT_TRUE(connection->subscribeDebuggerEvents(4, within(seconds(5)), std::nullopt, false));
  connection->startIdleEventPump();
  connection->startIdleEventPump();
  EXPECT_TRUE(connection->idlePumpRunning());
  const auto until = HostLinkClock::now() + kWaitLimit;
  std::size_t buffered = 0;
  while (buffered == 0 && HostLinkClock::now() < until) {
    std::this_thread::sleep_for(milliseconds(10));
    const std::lock_guard guard(connection->lock());
    buffered = connection->subscriptions().debugger("idle")->bufferedEvents.size();
  }
  EXPECT_EQ(buffered, 1u);
  const auto released = HostLinkClock::now();
  connection.reset();
  EXPECT_LT(HostLinkClock::now() - released, seconds(1));
  EXPECT_EQ(hosted.remainingLines().back(), "closed");
}

TEST(NativeHostConnectionPump, ExchangesWhileThePumpRunsGetTheirOwnAnswers) {
  TemporaryDirectory root;
  std::vector<std::string> steps{"read", answerSubscribed("busy")};
  for (int i = 0; i < 5; ++i) {
    steps.insert(steps.end(), {"read", answerEvent("busy", R"({"tabId":4})", "Page.frameNavigated"),
                               answerResult("{\"n\":" + std::to_string(i) + "}")});
  }
  steps.push_back("wait-close");
  HostedConnection hosted(root, steps);
  auto connection = hosted.opened();
  ASSERT_TRUE(connection->subscribeDebuggerEvents(4, within(seconds(5)), std::nullopt, false));
  connection->startIdleEventPump();
  for (int i = 0; i < 5; ++i) {
    const std::lock_guard guard(connection->lock());
    auto answer = connection->callDebugger("getCapabilities", {}, within(seconds(5)), ZurireviResultContract::value);
    ASSERT_TRUE(answer.has_value()) << answer.error().code();
    EXPECT_EQ(*answer, testJSON("{\"n\":" + std::to_string(i) + "}"));
  }
  const std::lock_guard guard(connection->lock());
  EXPECT_EQ(connection->subscriptions().debugger("busy")->bufferedEvents.size(), 5u);
  EXPECT_TRUE(connection->idlePumpRunning());
}

}  // namespace
}  // namespace browser_provider
