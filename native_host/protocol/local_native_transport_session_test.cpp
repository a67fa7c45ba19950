#include "native_host/protocol/local_native_transport_session.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "foundation/text/base64.hpp"

namespace native_host {
namespace {

using foundation::Json;
using foundation::JsonObject;
using TransportFailure = CorvaneZurireviLocalNativeTransportFailure;
using LocalViolation = CorvaneZurireviLocalNativeFrameViolation;
using LocalResource = CorvaneZurireviLocalNativeResource;
using LocalProtocol = CorvaneZurireviLocalNativeProtocolKind;

JsonObject validHello() {
  return {{"kind", "local:hello"},          {"transportVersion", "1.0.0"},  {"apiProtocolVersion", "1.0.0"},
          {"extensionVersion", "1.0.5"},    {"browserInstanceId", "browser-1"},
          {"softwareId", "com.corvane.dursabar"}, {"maxChunkBytes", 16}, {"maxMessageBytes", 64}};
}

std::string text(const Json& value) { return *encodedData(value); }

// A session with fixed identifiers: "connection-1" and "m<counter>".
struct TransportFixture {
  std::string connectionID = "connection-1";
  std::function<std::string(std::int64_t)> messageID = [](std::int64_t n) { return "m" + std::to_string(n); };
  CorvaneZurireviLocalNativeTransportSession session{[this] { return connectionID; },
                                                     [this](std::int64_t n) { return messageID(n); }};
  auto receive(const Json& frame) { return session.receive(text(frame)); }
  void ready(JsonObject hello = validHello()) { ASSERT_TRUE(receive(hello)); }
};

JsonObject chunk(std::string id, Json sequence, Json final, std::string data) {
  return {{"kind", "local:chunk"}, {"messageId", std::move(id)}, {"sequence", std::move(sequence)},
          {"final", std::move(final)}, {"data", std::move(data)}};
}
std::string b64(std::string_view bytes) { return foundation::base64Encode(bytes); }

TEST(LocalNativeTransport, AnswersAValidHelloWithTheFixedReadyFrameAndTheConnectionsIdentity) {
  TransportFixture fixture;
  auto hello = validHello();
  hello["transportVersion"] = "1.7.3-beta+x";
  hello["unknownMember"] = 5;
  const auto result = fixture.receive(hello);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->outboundFrames.size(), 1u);
  EXPECT_EQ(text(result->outboundFrames[0]),
            R"({"apiProtocolVersion":"1.0.0","clientVersion":"1.0.0","kind":"local:ready",)"
            R"("softwareId":"com.corvane.dursabar","transportVersion":"1.0.0"})");
  EXPECT_EQ(result->becameReady, (CorvaneZurireviConnectionMetadata{"browser-1", "connection-1", "1.0.5",
                                                                    "1.7.3-beta+x", "1.0.0"}));
  EXPECT_TRUE(result->deliveredMessages.empty());
  EXPECT_TRUE(fixture.session.isReady());
}

TEST(LocalNativeTransport, JudgesEveryHelloInTheOrderOfItsChecks) {
  const auto with = [](std::initializer_list<std::pair<const char*, Json>> changes) {
    auto hello = validHello();
    for (const auto& [name, value] : changes) {
      if (value.isNull()) {
        hello.erase(name);
      } else {
        hello[name] = value;
      }
    }
    return hello;
  };
  const auto unsupported = [](std::string version) {
    return TransportFailure::extensionVersionUnsupported({std::move(version), "1.0.5"});
  };
  const struct {
    std::string name;
    JsonObject hello;
    std::optional<TransportFailure> failure;
  } cases[] = {
      {"largest sizes", with({{"maxChunkBytes", 524'288}, {"maxMessageBytes", 524'288}}), std::nullopt},
      {"largest message", with({{"maxMessageBytes", 67'108'864}}), std::nullopt},
      {"chunk size beyond its limit", with({{"maxChunkBytes", 524'289}, {"maxMessageBytes", 524'289}}),
       TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"chunk size 0", with({{"maxChunkBytes", 0}}), TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"message below a chunk", with({{"maxMessageBytes", 15}}), TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"message beyond its limit", with({{"maxMessageBytes", 67'108'865}}), TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"size as a double", with({{"maxChunkBytes", 16.0}}), TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"size as text", with({{"maxMessageBytes", "64"}}), TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"no software id", with({{"softwareId", nullptr}}), TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"software id of 257 characters", with({{"softwareId", std::string(257, 's')}}),
       TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"browser instance of 1025 characters", with({{"browserInstanceId", std::string(1025, 'b')}}),
       TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"browser instance of 1024 two-byte characters", with({{"browserInstanceId", [] {
         std::string twoByte;
         for (int i = 0; i < 1024; ++i) twoByte += "\xc3\xa9";
         return twoByte;
       }()}}), std::nullopt},
      {"empty extension version", with({{"extensionVersion", ""}}), TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"transport version no semantic version", with({{"transportVersion", "1.0"}}),
       TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"api version missing", with({{"apiProtocolVersion", nullptr}}), TransportFailure::invalidFrame(LocalViolation::invalidHello)},
      {"transport major 2", with({{"transportVersion", "2.0.0"}}), TransportFailure::versionMismatch({LocalProtocol::transport, 1, 2})},
      {"transport 2 and api 3", with({{"transportVersion", "2.0.0"}, {"apiProtocolVersion", "3.0.0"}}),
       TransportFailure::versionMismatch({LocalProtocol::transport, 1, 2})},
      {"api major 0", with({{"apiProtocolVersion", "0.9.0"}}), TransportFailure::versionMismatch({LocalProtocol::api, 1, 0})},
      {"wrong software id before the versions", with({{"softwareId", "other"}, {"transportVersion", "2.0.0"}}),
       TransportFailure::softwareIDMismatch({"com.corvane.dursabar", "other"})},
      {"old extension before the software id", with({{"extensionVersion", "1.0.4"}, {"softwareId", "other"}}),
       unsupported("1.0.4")},
  };
  for (const auto& testCase : cases) {
    TransportFixture fixture;
    const auto result = fixture.receive(testCase.hello);
    if (testCase.failure) {
      ASSERT_FALSE(result) << testCase.name;
      EXPECT_EQ(result.error(), *testCase.failure) << testCase.name;
      EXPECT_TRUE(std::holds_alternative<CorvaneZurireviLocalNativeTransportSession::Closed>(fixture.session.state()));
    } else {
      EXPECT_TRUE(result) << testCase.name;
    }
  }
}

TEST(LocalNativeTransport, AcceptsExtensionVersionsFrom105OfAtMostFourNumbers) {
  const struct {
    std::string version;
    bool accepted;
  } cases[] = {{"1.0.5", true},     {"1.0.5.0", true},  {"1.0.10", true},    {"1.1", true},      {"2", true},
               {"01.0.5", true},    {"65535.0", true},  {"1.0.4", false},    {"1.0.4.9", false}, {"1.0.5.0.1", false},
               {"1.0.x", false},    {"1..5", false},    {"1.0.65536", false}, {"1.0.-5", false}, {"1", false},
               {"1.0.5.", false},   {" 1.0.5", false}};
  for (const auto& testCase : cases) {
    TransportFixture fixture;
    auto hello = validHello();
    hello["extensionVersion"] = testCase.version;
    const auto result = fixture.receive(hello);
    if (testCase.accepted) {
      EXPECT_TRUE(result) << testCase.version;
    } else {
      ASSERT_FALSE(result) << testCase.version;
      EXPECT_EQ(result.error(), TransportFailure::extensionVersionUnsupported({testCase.version, "1.0.5"})) << testCase.version;
    }
  }
}

TEST(LocalNativeTransport, RefusesFramesThatDoNotFitTheSessionsPhase) {
  const JsonObject message{{"kind", "local:message"}, {"message", 1}};
  const struct {
    std::string name;
    bool afterHello;
    std::string payload;
    TransportFailure failure;
  } cases[] = {
      {"an array", false, "[]", TransportFailure::invalidFrame(LocalViolation::frameMustBeObject)},
      {"a string", false, "\"local:hello\"", TransportFailure::invalidFrame(LocalViolation::frameMustBeObject)},
      {"no JSON", false, "{", TransportFailure::invalidFrame(LocalViolation::invalidJSON)},
      {"no kind", false, "{}", TransportFailure::invalidFrame(LocalViolation::missingOrInvalidKind)},
      {"an empty kind", false, R"({"kind":""})", TransportFailure::invalidFrame(LocalViolation::missingOrInvalidKind)},
      {"a message before the hello", false, text(message), TransportFailure::handshakeRequired()},
      {"a ready before the hello", false, R"({"kind":"local:ready"})", TransportFailure::handshakeRequired()},
      {"a foreign kind before the hello", false, R"({"kind":"local:other"})", TransportFailure::handshakeRequired()},
      {"a foreign kind after it", true, R"({"kind":"local:other"})", TransportFailure::invalidFrame(LocalViolation::missingOrInvalidKind)},
      {"a second hello", true, text(validHello()), TransportFailure::unexpectedFrame({"local:hello"})},
      {"a ready after it", true, R"({"kind":"local:ready"})", TransportFailure::unexpectedFrame({"local:ready"})},
      {"a message without its member", true, R"({"kind":"local:message"})", TransportFailure::invalidFrame(LocalViolation::invalidMessage)},
  };
  for (const auto& testCase : cases) {
    TransportFixture fixture;
    if (testCase.afterHello) fixture.ready();
    const auto result = fixture.session.receive(testCase.payload);
    ASSERT_FALSE(result) << testCase.name;
    EXPECT_EQ(result.error(), testCase.failure) << testCase.name;
    // Closed for good.
    EXPECT_EQ(fixture.receive(validHello()).error(), TransportFailure::sessionClosed()) << testCase.name;
    EXPECT_EQ(fixture.session.makeFrames(1).error(), TransportFailure::sessionClosed()) << testCase.name;
  }
}

TEST(LocalNativeTransport, DeliversWholeMessagesThatFitOneChunk) {
  // Chunks of 16 bytes, messages of 64: "aaaaaaaaaaaaaa" quoted is exactly 16 bytes.
  const struct {
    std::string name;
    Json message;
    std::optional<TransportFailure> failure;
    std::string serialized;
  } cases[] = {
      {"null", nullptr, std::nullopt, "null"},
      {"exactly a chunk", std::string(14, 'a'), std::nullopt, "\"aaaaaaaaaaaaaa\""},
      {"canonical text counts, not what arrived", JsonObject{{"b", 1}, {"a", 2}}, std::nullopt, R"({"a":2,"b":1})"},
      {"a byte beyond a chunk", std::string(15, 'a'), TransportFailure::invalidFrame(LocalViolation::unchunkedMessageExceedsChunkLimit), ""},
      {"beyond a message", std::string(70, 'a'), TransportFailure::payloadTooLarge({LocalResource::messageBytes, 64}), ""},
  };
  for (const auto& testCase : cases) {
    TransportFixture fixture;
    fixture.ready();
    const auto result = fixture.receive(JsonObject{{"kind", "local:message"}, {"message", testCase.message}});
    if (testCase.failure) {
      ASSERT_FALSE(result) << testCase.name;
      EXPECT_EQ(result.error(), *testCase.failure) << testCase.name;
      continue;
    }
    ASSERT_TRUE(result) << testCase.name;
    ASSERT_EQ(result->deliveredMessages.size(), 1u);
    EXPECT_EQ(result->deliveredMessages[0].serialized, testCase.serialized) << testCase.name;
    EXPECT_EQ(result->deliveredMessages[0].value(), testCase.message) << testCase.name;
  }
}

TEST(LocalNativeTransport, JoinsChunksInOrderAndDeliversTheBytesAsReceived) {
  TransportFixture fixture;
  fixture.ready();
  // Not canonical text: delivered as it came.
  const std::string message = R"({ "b":1, "a":"x/y" })";
  ASSERT_TRUE(fixture.receive(chunk("one", 0, false, b64(message.substr(0, 16)))));
  ASSERT_TRUE(fixture.receive(chunk("two", 0, true, b64("[1]"))));
  EXPECT_EQ(fixture.session.bufferedBytes(), 16);
  const auto last = fixture.receive(chunk("one", 1, true, b64(message.substr(16))));
  ASSERT_TRUE(last);
  ASSERT_EQ(last->deliveredMessages.size(), 1u);
  EXPECT_EQ(last->deliveredMessages[0].serialized, message);
  EXPECT_EQ(last->deliveredMessages[0].value(), (JsonObject{{"a", "x/y"}, {"b", 1}}));
  EXPECT_EQ(fixture.session.bufferedBytes(), 0);
  EXPECT_EQ(fixture.session.openAssemblies(), 0u);
  // The identifier is free again.
  EXPECT_TRUE(fixture.receive(chunk("one", 0, true, b64("2"))));
}

TEST(LocalNativeTransport, RefusesChunksThatBreakARule) {
  const struct {
    std::string name;
    std::vector<JsonObject> before;
    JsonObject chunk;
    TransportFailure failure;
  } cases[] = {
      {"first sequence 1", {}, chunk("m", 1, false, b64("ab")), TransportFailure::invalidFrame(LocalViolation::firstChunkSequenceMustBeZero)},
      {"a repeated sequence", {chunk("m", 0, false, b64("ab"))}, chunk("m", 0, false, b64("ab")),
       TransportFailure::invalidFrame(LocalViolation::chunkSequenceMismatch)},
      {"a skipped sequence", {chunk("m", 0, false, b64("ab"))}, chunk("m", 2, false, b64("ab")),
       TransportFailure::invalidFrame(LocalViolation::chunkSequenceMismatch)},
      {"sequence 4096", {}, chunk("m", 4096, false, b64("ab")), TransportFailure::invalidFrame(LocalViolation::invalidChunk)},
      {"sequence -1", {}, chunk("m", -1, false, b64("ab")), TransportFailure::invalidFrame(LocalViolation::invalidChunk)},
      {"final as text", {}, chunk("m", 0, "true", b64("ab")), TransportFailure::invalidFrame(LocalViolation::invalidChunk)},
      {"an empty id", {}, chunk("", 0, true, b64("ab")), TransportFailure::invalidFrame(LocalViolation::invalidChunk)},
      {"an id of 129 characters", {}, chunk(std::string(129, 'i'), 0, true, b64("1")), TransportFailure::invalidFrame(LocalViolation::invalidChunk)},
      {"empty data", {}, chunk("m", 0, true, ""), TransportFailure::invalidFrame(LocalViolation::invalidChunkBase64)},
      {"data with a line break", {}, chunk("m", 0, true, "YWJj\nZA=="), TransportFailure::invalidFrame(LocalViolation::invalidChunkBase64)},
      {"data without its padding", {}, chunk("m", 0, true, "YWI"), TransportFailure::invalidFrame(LocalViolation::invalidChunkBase64)},
      {"data with stray bits", {}, chunk("m", 0, true, "YWJ="), TransportFailure::invalidFrame(LocalViolation::invalidChunkBase64)},
      {"data longer than a chunk's text, even if no base64", {}, chunk("m", 0, true, std::string(25, '!')),
       TransportFailure::payloadTooLarge({LocalResource::chunkBytes, 16})},
      {"data decoding beyond a chunk", {}, chunk("m", 0, true, b64(std::string(17, 'x'))),
       TransportFailure::payloadTooLarge({LocalResource::chunkBytes, 16})},
      {"not UTF-8", {}, chunk("m", 0, true, b64("\"\xff\"")), TransportFailure::invalidFrame(LocalViolation::invalidChunkUTF8)},
      {"not JSON", {}, chunk("m", 0, true, b64("{")), TransportFailure::invalidFrame(LocalViolation::invalidChunkJSON)},
      {"a message growing beyond its limit",
       {chunk("m", 0, false, b64(std::string(16, 'x'))), chunk("m", 1, false, b64(std::string(16, 'x'))),
        chunk("m", 2, false, b64(std::string(16, 'x'))), chunk("m", 3, false, b64(std::string(16, 'x')))},
       chunk("m", 4, false, b64("x")), TransportFailure::payloadTooLarge({LocalResource::messageBytes, 64})},
      {"open messages together beyond the limit",
       {chunk("a", 0, false, b64(std::string(16, 'x'))), chunk("b", 0, false, b64(std::string(16, 'x'))),
        chunk("c", 0, false, b64(std::string(16, 'x'))), chunk("d", 0, false, b64(std::string(16, 'x')))},
       chunk("e", 0, false, b64("x")), TransportFailure::resourceLimit({LocalResource::bufferedBytes, 64})},
      {"a ninth open message",
       {chunk("1", 0, false, b64("x")), chunk("2", 0, false, b64("x")), chunk("3", 0, false, b64("x")),
        chunk("4", 0, false, b64("x")), chunk("5", 0, false, b64("x")), chunk("6", 0, false, b64("x")),
        chunk("7", 0, false, b64("x")), chunk("8", 0, false, b64("x"))},
       chunk("9", 0, false, b64("x")), TransportFailure::resourceLimit({LocalResource::concurrentAssemblies, 8})},
  };
  for (const auto& testCase : cases) {
    TransportFixture fixture;
    fixture.ready();
    for (const auto& earlier : testCase.before) ASSERT_TRUE(fixture.receive(earlier)) << testCase.name;
    const auto result = fixture.receive(testCase.chunk);
    ASSERT_FALSE(result) << testCase.name;
    EXPECT_EQ(result.error(), testCase.failure) << testCase.name;
    EXPECT_EQ(fixture.session.bufferedBytes(), 0) << testCase.name;
    EXPECT_EQ(fixture.session.openAssemblies(), 0u) << testCase.name;
  }
}

TEST(LocalNativeTransport, ANinthMessageMayOpenOnceOneOfEightCompletes) {
  TransportFixture fixture;
  fixture.ready();
  for (int i = 1; i <= 8; ++i) ASSERT_TRUE(fixture.receive(chunk(std::to_string(i), 0, false, b64("1"))));
  ASSERT_TRUE(fixture.receive(chunk("3", 1, true, b64("2"))));
  EXPECT_TRUE(fixture.receive(chunk("9", 0, false, b64("x"))));
}

TEST(LocalNativeTransport, CutsLongOutboundMessagesIntoFullChunksUnderNumberedIds) {
  TransportFixture fixture;
  fixture.ready();
  const auto whole = fixture.session.makeFrames(std::string(14, 'a'));
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, (std::vector<std::string>{*encodedData(JsonObject{{"kind", "local:message"}, {"message", std::string(14, 'a')}})}));
  const std::string seventeen = "\"" + std::string(15, 'a') + "\"";
  const auto chunked = fixture.session.makeFrames(std::string(15, 'a'));
  ASSERT_TRUE(chunked);
  EXPECT_EQ(*chunked, (std::vector<std::string>{*encodedData(chunk("m1", 0, false, b64(seventeen.substr(0, 16)))),
                                                 *encodedData(chunk("m1", 1, true, b64(seventeen.substr(16))))}));
  const auto next = fixture.session.makeFrames(std::string(40, 'b'));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->size(), 3u);
  EXPECT_EQ(*parseJSONValue(next->front())->findString("messageId"), "m2");
}

// The frames of a message standing inside a larger text: each tells its size before it is written (its
// header is written from that), sequences of one and two digits alike, and the chunks join to the message.
TEST(LocalNativeTransport, FramePayloadsTellTheirSizesAndCarryTheMessageFromWhereItStands) {
  const auto hello = [] {
    auto larger = validHello();
    larger["maxMessageBytes"] = 400;
    return larger;
  }();
  const struct {
    std::string name;
    std::string message;
    std::size_t frames;
  } cases[] = {
      {"a message that travels whole", "\"abc\"", 1},
      {"a message of one full chunk", std::string(16, '7'), 1},
      {"a message of twelve chunks, the last short", "[" + std::string(180, '1') + "]", 12},
  };
  for (const auto& testCase : cases) {
    TransportFixture fixture;
    fixture.ready(hello);
    const std::string owner = "{\"before\":1,\"message\":" + testCase.message + "}";
    const auto start = owner.find(testCase.message);
    const auto payloads = fixture.session.makeFramePayloads(owner, start, testCase.message.size());
    ASSERT_TRUE(payloads) << testCase.name;
    ASSERT_EQ((*payloads)->count(), testCase.frames) << testCase.name;
    std::string joined;
    for (std::size_t index = 0; index < testCase.frames; ++index) {
      std::string written = "prefix";
      (*payloads)->appendPayload(index, written);
      EXPECT_EQ(written.size() - 6, (*payloads)->payloadBytes(index)) << testCase.name << " frame " << index;
      const auto frame = parseJSONValue(std::string_view(written).substr(6));
      ASSERT_TRUE(frame) << testCase.name;
      if (testCase.frames == 1) {
        EXPECT_EQ(*frame, (Json(JsonObject{{"kind", "local:message"}, {"message", *parseJSONValue(testCase.message)}})))
            << testCase.name;
        continue;
      }
      EXPECT_EQ(*frame->findString("messageId"), "m1") << testCase.name;
      EXPECT_EQ(*frame->find("sequence"), Json(static_cast<std::int64_t>(index))) << testCase.name;
      EXPECT_EQ(*frame->find("final"), Json(index + 1 == testCase.frames)) << testCase.name;
      joined += *foundation::base64Decode(*frame->findString("data"));
    }
    if (testCase.frames > 1) {
      EXPECT_EQ(joined, testCase.message) << testCase.name;
    }
  }
}

TEST(LocalNativeTransport, RefusesOutboundMessagesBeyondItsLimitsAndStaysReady) {
  const auto tinyChunks = [] {
    auto hello = validHello();
    hello["maxChunkBytes"] = 1;
    hello["maxMessageBytes"] = 5000;
    return hello;
  };
  const struct {
    std::string name;
    JsonObject hello;
    std::string messageID;
    Json message;
    TransportFailure failure;
  } cases[] = {
      {"4097 chunks", tinyChunks(), "m", std::string(4095, 'a'), TransportFailure::resourceLimit({LocalResource::chunksPerMessage, 4096})},
      {"beyond a message", validHello(), "m", std::string(63, 'a'), TransportFailure::payloadTooLarge({LocalResource::messageBytes, 64})},
      {"an empty message id", validHello(), "", std::string(20, 'a'), TransportFailure::invalidFrame(LocalViolation::invalidGeneratedMessageID)},
      {"a message id of 129 characters", validHello(), std::string(129, 'i'), std::string(20, 'a'),
       TransportFailure::invalidFrame(LocalViolation::invalidGeneratedMessageID)},
      {"a number with no text", validHello(), "m", std::numeric_limits<double>::infinity(),
       TransportFailure::invalidFrame(LocalViolation::invalidMessage)},
  };
  for (const auto& testCase : cases) {
    TransportFixture fixture;
    fixture.messageID = [&](std::int64_t) { return testCase.messageID; };
    fixture.ready(testCase.hello);
    const auto frames = fixture.session.makeFrames(testCase.message);
    ASSERT_FALSE(frames) << testCase.name;
    EXPECT_EQ(frames.error(), testCase.failure) << testCase.name;
    EXPECT_TRUE(fixture.session.isReady()) << testCase.name;
  }
  // 4096 chunks is the most a message may take.
  TransportFixture fixture;
  fixture.ready(tinyChunks());
  EXPECT_EQ(fixture.session.makeFrames(std::string(4094, 'a'))->size(), 4096u);
  TransportFixture early;
  EXPECT_EQ(early.session.makeFrames(1).error(), TransportFailure::handshakeRequired());
}

TEST(LocalNativeTransport, RefusesAGeneratedConnectionIdThatIsEmptyOrTooLong) {
  for (const auto& id : {std::string(), std::string(129, 'c')}) {
    TransportFixture fixture;
    fixture.connectionID = id;
    EXPECT_EQ(fixture.receive(validHello()).error(), TransportFailure::invalidFrame(LocalViolation::invalidGeneratedConnectionID));
  }
  TransportFixture longest;
  longest.connectionID = std::string(128, 'c');
  EXPECT_TRUE(longest.receive(validHello()));
}

}  // namespace
}  // namespace native_host
