#include "native_host/protocol/bridge_session.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace native_host {
namespace {

using foundation::Json;
using foundation::JsonObject;
using BridgeFailure = CorvaneZurireviNativeHostBridgeFailure;
using BridgeViolation = CorvaneZurireviNativeHostBridgeViolation;
using Session = CorvaneZurireviNativeHostBridgeSession;

constexpr std::string_view kHostNonce = "d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d";
constexpr std::string_view kGeneration = "11111111-2222-4333-8444-555555555555";
constexpr std::string_view kClientInstance = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
constexpr std::string_view kClientNonce = "01234567-89ab-4def-8123-456789abcdef";
constexpr std::string_view kSessionID = "99999999-8888-4777-8666-555555555555";

JsonObject helloEnvelope() {
  return {{"kind", "bridge:hello"},          {"protocolVersion", "2.0.0"},       {"browserInstanceId", "browser-1"},
          {"connectionId", "connection-1"},  {"hostNonce", kHostNonce},          {"runtimeGeneration", kGeneration},
          {"clientInstanceId", kClientInstance}, {"clientNonce", kClientNonce}};
}

JsonObject changed(JsonObject object, std::initializer_list<std::pair<const char*, Json>> changes) {
  for (const auto& [name, value] : changes) {
    if (value.isNull()) {
      object.erase(name);
    } else {
      object[name] = value;
    }
  }
  return object;
}

JsonObject sessionEnvelope(std::string kind) {
  return {{"kind", std::move(kind)},        {"protocolVersion", "2.0.0"},   {"browserInstanceId", "browser-1"},
          {"connectionId", "connection-1"}, {"runtimeGeneration", kGeneration}, {"bridgeSessionId", kSessionID}};
}

JsonObject requestEnvelope(std::string id, std::string messageKind = "api:call") {
  auto envelope = sessionEnvelope("bridge:request");
  envelope["requestId"] = id;
  envelope["message"] = JsonObject{{"kind", std::move(messageKind)}, {"requestId", id}, {"method", "tabs.query"}};
  return envelope;
}

JsonObject cancelEnvelope(std::string id) { return changed(sessionEnvelope("bridge:cancel"), {{"requestId", id}}); }

JsonObject operatorEnvelope(Json message) {
  return changed(sessionEnvelope("bridge:operator"), {{"message", std::move(message)}});
}

struct BridgeFixture {
  std::string sessionID{kSessionID};
  Session session{{"browser-1", "connection-1", std::string(kHostNonce)}, [this] { return sessionID; }};
  Session::Outcome send(const Json& envelope) { return session.receiveFromClient(*encodedData(envelope)); }
  void ready() { ASSERT_TRUE(send(helloEnvelope())); }
  void dispatched(const std::string& id) {
    ASSERT_TRUE(send(requestEnvelope(id)));
    ASSERT_TRUE(session.markDispatched(id));
  }
};

TEST(BridgeSession, AnswersAHelloWithReadyEchoingItAndANewSession) {
  const struct {
    std::string name;
    JsonObject hello;
  } cases[] = {
      {"plain", helloEnvelope()},
      {"another minor, pre-release and build", changed(helloEnvelope(), {{"protocolVersion", "2.4.1-rc.1+b7"}})},
      {"an upper-case client nonce", changed(helloEnvelope(), {{"clientNonce", "01234567-89AB-4DEF-8123-456789ABCDEF"}})},
  };
  for (const auto& testCase : cases) {
    BridgeFixture fixture;
    const auto actions = fixture.send(testCase.hello);
    ASSERT_TRUE(actions) << testCase.name;
    JsonObject ready = changed(testCase.hello, {{"kind", "bridge:ready"}, {"protocolVersion", "2.0.0"},
                                                {"bridgeSessionId", kSessionID}});
    EXPECT_EQ(*actions, Session::Actions{SendToClient{ready}}) << testCase.name;
  }
}

TEST(BridgeSession, RefusesHellosInTheOrderOfItsChecksAndCloses) {
  const struct {
    std::string name;
    Json envelope;
    BridgeFailure failure;
  } cases[] = {
      {"major 3", changed(helloEnvelope(), {{"protocolVersion", "3.0.0"}}), BridgeFailure::versionMismatch({2, 3})},
      {"no semantic version", changed(helloEnvelope(), {{"protocolVersion", "2.0"}}),
       BridgeFailure::invalidEnvelope(BridgeViolation::invalidHello)},
      {"a nonce without hyphens", changed(helloEnvelope(), {{"clientNonce", "0123456789ab4def8123456789abcdef"}}),
       BridgeFailure::invalidEnvelope(BridgeViolation::invalidHello)},
      {"a braced generation", changed(helloEnvelope(), {{"runtimeGeneration", "{11111111-2222-4333-8444-555555555555}"}}),
       BridgeFailure::invalidEnvelope(BridgeViolation::invalidHello)},
      {"no client instance", changed(helloEnvelope(), {{"clientInstanceId", nullptr}}),
       BridgeFailure::invalidEnvelope(BridgeViolation::invalidHello)},
      {"an invalid hello of major 3", changed(helloEnvelope(), {{"protocolVersion", "3.0.0"}, {"clientNonce", "x"}}),
       BridgeFailure::invalidEnvelope(BridgeViolation::invalidHello)},
      {"another host nonce", changed(helloEnvelope(), {{"hostNonce", std::string(kClientNonce)}}),
       BridgeFailure::connectionIdentityMismatch()},
      {"another connection", changed(helloEnvelope(), {{"connectionId", "connection-2"}}),
       BridgeFailure::connectionIdentityMismatch()},
      {"a request first", requestEnvelope("1"), BridgeFailure::handshakeRequired()},
      {"a number", 42, BridgeFailure::invalidEnvelope(BridgeViolation::envelopeMustBeObject)},
      {"no kind", JsonObject{}, BridgeFailure::invalidEnvelope(BridgeViolation::missingOrInvalidKind)},
  };
  for (const auto& testCase : cases) {
    BridgeFixture fixture;
    const auto outcome = fixture.send(testCase.envelope);
    ASSERT_FALSE(outcome) << testCase.name;
    EXPECT_EQ(outcome.error(), testCase.failure) << testCase.name;
    EXPECT_EQ(fixture.send(helloEnvelope()).error(), BridgeFailure::sessionClosed()) << testCase.name;
  }
  BridgeFixture notJSON;
  EXPECT_EQ(notJSON.session.receiveFromClient("{").error(), BridgeFailure::invalidEnvelope(BridgeViolation::invalidJSON));
  BridgeFixture badSessionID;
  badSessionID.sessionID = "not-a-uuid";
  EXPECT_EQ(badSessionID.send(helloEnvelope()).error(), BridgeFailure::invalidEnvelope(BridgeViolation::invalidHello));
}

TEST(BridgeSession, EveryEnvelopeAfterTheHelloRepeatsTheSession) {
  const struct {
    std::string name;
    JsonObject envelope;
    BridgeFailure failure;
  } cases[] = {
      {"a hello with every session member", changed(helloEnvelope(), {{"bridgeSessionId", kSessionID}}),
       BridgeFailure::invalidEnvelope(BridgeViolation::unexpectedEnvelope)},
      {"a hello without the session id", helloEnvelope(), BridgeFailure::bridgeSessionMismatch()},
      {"a ready", sessionEnvelope("bridge:ready"), BridgeFailure::invalidEnvelope(BridgeViolation::unexpectedEnvelope)},
      {"an unknown kind", sessionEnvelope("bridge:other"), BridgeFailure::invalidEnvelope(BridgeViolation::missingOrInvalidKind)},
      {"no version", changed(requestEnvelope("1"), {{"protocolVersion", nullptr}}),
       BridgeFailure::invalidEnvelope(BridgeViolation::invalidSessionIdentity)},
      {"major 1", changed(requestEnvelope("1"), {{"protocolVersion", "1.0.0"}}), BridgeFailure::versionMismatch({2, 1})},
      {"another browser", changed(requestEnvelope("1"), {{"browserInstanceId", "browser-2"}}),
       BridgeFailure::connectionIdentityMismatch()},
      {"another generation", changed(requestEnvelope("1"), {{"runtimeGeneration", std::string(kClientNonce)}}),
       BridgeFailure::runtimeGenerationMismatch()},
      {"another session", changed(requestEnvelope("1"), {{"bridgeSessionId", std::string(kClientNonce)}}),
       BridgeFailure::bridgeSessionMismatch()},
  };
  for (const auto& testCase : cases) {
    BridgeFixture fixture;
    fixture.ready();
    const auto outcome = fixture.send(testCase.envelope);
    ASSERT_FALSE(outcome) << testCase.name;
    EXPECT_EQ(outcome.error(), testCase.failure) << testCase.name;
    EXPECT_TRUE(std::holds_alternative<Session::Closed>(fixture.session.state())) << testCase.name;
  }
}

TEST(BridgeSession, AcceptsOnlyIncreasingDecimalRequestIds) {
  const struct {
    std::string name;
    std::vector<std::string> accepted;
    JsonObject refused;
    BridgeViolation violation;
  } cases[] = {
      {"9 after 10", {"1", "10"}, requestEnvelope("9"), BridgeViolation::duplicateRequestIdentifier},
      {"a repeat", {"1", "2"}, requestEnvelope("2"), BridgeViolation::duplicateRequestIdentifier},
      {"0 first", {}, requestEnvelope("0"), BridgeViolation::invalidRequest},
      {"a leading zero", {}, requestEnvelope("007"), BridgeViolation::invalidRequest},
      {"a letter", {}, requestEnvelope("12a"), BridgeViolation::invalidRequest},
      {"129 digits", {}, requestEnvelope(std::string(129, '9')), BridgeViolation::invalidRequest},
      {"an event is no request", {}, requestEnvelope("1", "api:event"), BridgeViolation::invalidRequest},
      {"another id inside", {}, changed(requestEnvelope("1"), {{"requestId", "2"}}), BridgeViolation::invalidRequest},
      {"a message that is no object", {}, changed(requestEnvelope("1"), {{"message", "api:call"}}),
       BridgeViolation::invalidRequest},
      {"a cancel of nothing", {"1"}, cancelEnvelope("2"), BridgeViolation::invalidCancellation},
  };
  for (const auto& testCase : cases) {
    BridgeFixture fixture;
    fixture.ready();
    for (const auto& id : testCase.accepted) ASSERT_TRUE(fixture.send(requestEnvelope(id))) << testCase.name;
    const auto outcome = fixture.send(testCase.refused);
    ASSERT_FALSE(outcome) << testCase.name;
    EXPECT_EQ(outcome.error(), BridgeFailure::invalidEnvelope(testCase.violation)) << testCase.name;
    EXPECT_TRUE(fixture.session.requests().empty()) << testCase.name;
    EXPECT_EQ(fixture.session.lastAcceptedRequestID(), "0") << testCase.name;
  }
  BridgeFixture longest;
  longest.ready();
  const std::string id(128, '9');
  const auto outcome = longest.send(requestEnvelope(id));
  ASSERT_TRUE(outcome);
  const Session::Actions expected{DispatchToExtension{id, *encodedData(requestEnvelope(id).at("message"))}};
  EXPECT_EQ(*outcome, expected);
}

// A request's message goes on as the bytes that came, in the one form the host writes: a text in
// another form is written again; a frame whose text the host cannot read is refused whole.
TEST(BridgeSession, PassesARequestsMessageOnInTheHostsOneForm) {
  const std::string session = ",\"bridgeSessionId\":\"" + std::string(kSessionID) +
                              "\",\"browserInstanceId\":\"browser-1\",\"connectionId\":\"connection-1\"," +
                              "\"protocolVersion\":\"2.0.0\",\"runtimeGeneration\":\"" + std::string(kGeneration) + "\"";
  const auto frame = [&](std::string_view message) {
    return "{\"kind\":\"bridge:request\",\"message\":" + std::string(message) + ",\"requestId\":\"1\"" + session + "}";
  };
  const std::string canonical = "{\"kind\":\"api:call\",\"params\":{\"text\":\"" + std::string(70'000, 'x') +
                                "\\n\"},\"requestId\":\"1\"}";
  const struct {
    std::string name;
    std::string frame;
    std::optional<std::string> passed;  // nothing: refused
  } cases[] = {
      {"a canonical message, byte for byte", frame(canonical), canonical},
      {"spaces and order written again", frame("{ \"requestId\" : \"1\", \"kind\":\"api:call\", \"n\": 1.50 }"),
       "{\"kind\":\"api:call\",\"n\":1.5,\"requestId\":\"1\"}"},
      {"an escaped slash written plain", frame("{\"kind\":\"api:call\",\"requestId\":\"1\",\"u\":\"a\\/b\"}"),
       "{\"kind\":\"api:call\",\"requestId\":\"1\",\"u\":\"a/b\"}"},
      {"truncated", frame(canonical).substr(0, 60'000), std::nullopt},
      {"a repeated member deep in the message",
       frame("{\"kind\":\"api:call\",\"p\":{\"a\":1,\"a\":2},\"requestId\":\"1\"}"), std::nullopt},
      {"invalid UTF-8 in the message", frame("{\"kind\":\"api:call\",\"requestId\":\"1\",\"t\":\"\xc3\"}"), std::nullopt},
      {"a second message member", frame(canonical + ",\"message\":{}"), std::nullopt},
      {"an envelope that is an array", "[" + frame(canonical) + "]", std::nullopt},
      {"a message nested too deep",
       frame("{\"kind\":\"api:call\",\"requestId\":\"1\",\"d\":" + std::string(520, '[') + std::string(520, ']') + "}"),
       std::nullopt},
  };
  for (const auto& testCase : cases) {
    BridgeFixture fixture;
    fixture.ready();
    const auto outcome = fixture.session.receiveFromClient(testCase.frame);
    if (!testCase.passed) {
      ASSERT_FALSE(outcome) << testCase.name;
      EXPECT_TRUE(std::holds_alternative<Session::Closed>(fixture.session.state())) << testCase.name;
      continue;
    }
    ASSERT_TRUE(outcome) << testCase.name;
    EXPECT_EQ(*outcome, (Session::Actions{DispatchToExtension{"1", *testCase.passed}})) << testCase.name;
  }
}

// The extension's answer reaches the client as the bytes it wrote, inside the host's envelope; a text
// the host's reader refuses ends the session.
TEST(BridgeSession, PassesTheExtensionsTextOnAsItCame) {
  const std::string answer = "{\"requestId\":\"1\",\"kind\":\"api:result\",\"value\":{\"z\":\"" +
                             std::string(70'000, 'v') + "\",\"a\":[1.25,\"\\u00e9\"]}}";
  BridgeFixture fixture;
  fixture.ready();
  fixture.dispatched("1");
  const auto outcome = fixture.session.receiveFromExtension(answer);
  ASSERT_TRUE(outcome);
  ASSERT_EQ(outcome->size(), 1u);
  const auto& text = std::get<SendToClient>(outcome->front()).text;
  EXPECT_NE(text.find(",\"message\":" + answer + ",\"protocolVersion\":"), std::string::npos);
  auto envelope = parseJSONValue(text);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(*envelope, operatorEnvelope(*parseJSONValue(answer)));

  const std::string refused[] = {
      "{\"requestId\":\"1\",\"kind\":\"api:result\",\"kind\":\"api:pong\"}",
      "{\"requestId\":\"1\",\"kind\":\"api:result\",\"v\":\"\xff\"}",
      "{\"requestId\":\"1\",\"kind\":\"api:result\"",
      "[{\"requestId\":\"1\",\"kind\":\"api:result\"}]",
      "{}",
  };
  for (const auto& message : refused) {
    BridgeFixture another;
    another.ready();
    another.dispatched("1");
    const auto closed = another.session.receiveFromExtension(message);
    ASSERT_FALSE(closed) << message;
    EXPECT_EQ(closed.error(), BridgeFailure::invalidEnvelope(BridgeViolation::invalidZurireviResponse)) << message;
    EXPECT_TRUE(std::holds_alternative<Session::Closed>(another.session.state())) << message;
  }
}

TEST(BridgeSession, CancelsQueuedRequestsAtOnceAndDispatchedOnesWithUnknownOutcome) {
  BridgeFixture fixture;
  fixture.ready();
  ASSERT_TRUE(fixture.send(requestEnvelope("1")));
  EXPECT_EQ(*fixture.send(cancelEnvelope("1")),
            (Session::Actions{CancelQueuedExtensionFrames{"1"},
                              SendToClient{changed(sessionEnvelope("bridge:cancelled"),
                                                   {{"requestId", "1"}, {"certainty", "cancelledBeforeDispatch"}})}}));
  EXPECT_FALSE(fixture.session.hasPendingRequests());
  fixture.dispatched("2");
  EXPECT_EQ(*fixture.send(cancelEnvelope("2")),
            (Session::Actions{SendToClient{changed(sessionEnvelope("bridge:cancelled"),
                                                   {{"requestId", "2"}, {"certainty", "outcomeUnknownAfterDispatch"}})}}));
  // A second cancel is reported and changes nothing.
  EXPECT_EQ(fixture.send(cancelEnvelope("2")).error(), BridgeFailure::outcomeUnknownAfterDispatch({"2"}));
  EXPECT_TRUE(std::holds_alternative<Session::Ready>(fixture.session.state()));
  // The late answer is dropped and ends the request.
  const JsonObject result{{"kind", "api:result"}, {"requestId", "2"}};
  EXPECT_EQ(*fixture.session.receiveFromExtension(result), Session::Actions{});
  EXPECT_FALSE(fixture.session.hasPendingRequests());
}

TEST(BridgeSession, RoutesTheExtensionsMessages) {
  const JsonObject result{{"kind", "api:result"}, {"requestId", "1"}, {"value", JsonObject{{"url", "https://a/b"}}}};
  const JsonObject pong{{"kind", "api:pong"}, {"requestId", "1"}};
  const JsonObject errorForRequest{{"kind", "api:error"}, {"requestId", "1"}, {"code", "TARGET_GONE"}};
  const JsonObject errorAlone{{"kind", "api:error"}, {"code", "API_ERROR"}};
  const JsonObject event{{"kind", "api:event"}, {"subscriptionId", "s1"}};
  const struct {
    std::string name;
    bool requestDispatched;
    Json message;
    std::optional<BridgeFailure> failure;
  } cases[] = {
      {"an answer to a dispatched request", true, result, std::nullopt},
      {"a pong", true, pong, std::nullopt},
      {"an error of a request", true, errorForRequest, std::nullopt},
      {"an error of no request", false, errorAlone, std::nullopt},
      {"an event", false, event, std::nullopt},
      {"an answer while the request is queued", false, result,
       BridgeFailure::invalidEnvelope(BridgeViolation::unexpectedZurireviMessage)},
      {"an answer to no request", false, changed(result, {{"requestId", "7"}}),
       BridgeFailure::invalidEnvelope(BridgeViolation::unknownRequestIdentifier)},
      {"an answer without its id", true, changed(result, {{"requestId", nullptr}}),
       BridgeFailure::invalidEnvelope(BridgeViolation::unknownRequestIdentifier)},
      {"an event with a 129-character subscription", false, changed(event, {{"subscriptionId", std::string(129, 's')}}),
       BridgeFailure::invalidEnvelope(BridgeViolation::invalidZurireviResponse)},
      {"an event without subscription", false, changed(event, {{"subscriptionId", nullptr}}),
       BridgeFailure::invalidEnvelope(BridgeViolation::invalidZurireviResponse)},
      {"an unknown kind", false, JsonObject{{"kind", "api:other"}},
       BridgeFailure::invalidEnvelope(BridgeViolation::unexpectedZurireviMessage)},
      {"an empty object", false, JsonObject{}, BridgeFailure::invalidEnvelope(BridgeViolation::invalidZurireviResponse)},
      {"an array", false, foundation::JsonArray{}, BridgeFailure::invalidEnvelope(BridgeViolation::invalidZurireviResponse)},
  };
  for (const auto& testCase : cases) {
    BridgeFixture fixture;
    fixture.ready();
    if (testCase.requestDispatched) {
      fixture.dispatched("1");
    } else {
      ASSERT_TRUE(fixture.send(requestEnvelope("1")));
    }
    const auto outcome = fixture.session.receiveFromExtension(testCase.message);
    if (testCase.failure) {
      ASSERT_FALSE(outcome) << testCase.name;
      EXPECT_EQ(outcome.error(), *testCase.failure) << testCase.name;
      EXPECT_TRUE(std::holds_alternative<Session::Closed>(fixture.session.state())) << testCase.name;
      EXPECT_FALSE(fixture.session.hasPendingRequests()) << testCase.name;
    } else {
      ASSERT_TRUE(outcome) << testCase.name;
      EXPECT_EQ(*outcome, Session::Actions{SendToClient{operatorEnvelope(testCase.message)}}) << testCase.name;
    }
  }
}

TEST(BridgeSession, AnAnswerEndsItsRequestSoASecondIsUnknown) {
  BridgeFixture fixture;
  fixture.ready();
  fixture.dispatched("1");
  const JsonObject result{{"kind", "api:result"}, {"requestId", "1"}};
  ASSERT_TRUE(fixture.session.receiveFromExtension(result));
  EXPECT_EQ(fixture.session.receiveFromExtension(result).error(),
            BridgeFailure::invalidEnvelope(BridgeViolation::unknownRequestIdentifier));
}

TEST(BridgeSession, ExtensionMessagesBeforeTheClientsHelloFindNoClient) {
  BridgeFixture fixture;
  EXPECT_EQ(fixture.session.receiveFromExtension(JsonObject{{"kind", "api:event"}, {"subscriptionId", "s"}}).error(),
            BridgeFailure::clientUnavailable());
  EXPECT_TRUE(std::holds_alternative<Session::AwaitingHello>(fixture.session.state()));
  EXPECT_EQ(fixture.session.markDispatched("1").error(), BridgeFailure::handshakeRequired());
  fixture.ready();
  EXPECT_EQ(fixture.session.markDispatched("1").error(),
            BridgeFailure::invalidEnvelope(BridgeViolation::unknownRequestIdentifier));
}

TEST(BridgeSession, CanonicalUUIDTextInAnyCase) {
  const struct {
    std::string text;
    bool canonical;
  } cases[] = {{"d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d", true},
               {"D1C2B3A4-9E8F-4A7B-8C6D-5E4F3A2B1C0D", true},
               {"D1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0D", true},
               {"{d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d}", false},
               {"d1c2b3a49e8f4a7b8c6d5e4f3a2b1c0d", false},
               {"d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0", false},
               {"g1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d", false},
               {"", false}};
  for (const auto& testCase : cases) EXPECT_EQ(isCanonicalUUIDString(testCase.text), testCase.canonical) << testCase.text;
}

TEST(BridgeFailure, CodesAreTheCaseNames) {
  EXPECT_EQ(BridgeFailure::clientDisconnected().code(), "bridge.clientDisconnected");
  EXPECT_EQ(BridgeFailure::socketOperation("bind", 98).code(), "bridge.socketOperationFailed");
  EXPECT_EQ(BridgeFailure::of(native_host_discovery::DiscoveryStoreFailure::discoveryCleanupFailed({"/r", 1})),
            BridgeFailure::discoveryCleanupFailed({"/r", 1}));
}

}  // namespace
}  // namespace native_host
