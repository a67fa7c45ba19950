#include "browser_provider/transport/broker_protocol/broker_messages.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kBrokerNonce = "nonce-0123456789";

std::string brokerMessageText(const BrowserProgramJSONValue& value) { return encodedData(value).value_or("<none>"); }

TEST(BrokerWireMessages, EveryMessageIsWrittenWithExactlyItsKeys) {
  const BrokerRequest request{"c", "r1", "connection.status", {{"a", 1}},
                              testJSON(R"({"browserInstanceId":"b","connectionId":"k"})")};
  struct Case {
    BrowserProgramJSONValue message;
    std::string_view text;
  } const cases[] = {
      {toJSON(BrokerHello{"n/1", "c"}), R"({"clientId":"c","kind":"broker:hello","nonce":"n/1","protocolVersion":"1"})"},
      {toJSON(BrokerReady{"c", "g"}), R"({"brokerGeneration":"g","clientId":"c","kind":"broker:ready","protocolVersion":"1"})"},
      {toJSON(request),
       R"({"arguments":{"a":1},"clientId":"c","kind":"broker:request","operation":"connection.status","protocolVersion":"1","requestId":"r1","target":{"browserInstanceId":"b","connectionId":"k"}})"},
      {toJSON(BrokerRequest{"c", "r2", "connections.list", {}, std::nullopt}),
       R"({"arguments":{},"clientId":"c","kind":"broker:request","operation":"connections.list","protocolVersion":"1","requestId":"r2"})"},
      {toJSON(BrokerProgress{"c", "r1"}),
       R"({"clientId":"c","kind":"broker:progress","phase":"dispatched","protocolVersion":"1","requestId":"r1"})"},
      {toJSON(BrokerResponse{"c", "r1", BrokerResponse::Result{nullptr}}),
       R"({"clientId":"c","kind":"broker:response","ok":true,"protocolVersion":"1","requestId":"r1","result":null})"},
      {toJSON(BrokerResponse{"c", "r1", BrokerResponse::Failure{{{"diagnosticCode", "browserProgram.unknownFailure"}}}}),
       R"({"clientId":"c","failure":{"diagnosticCode":"browserProgram.unknownFailure"},"kind":"broker:response","ok":false,"protocolVersion":"1","requestId":"r1"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(brokerMessageText(c.message), c.text);
}

TEST(BrokerWireMessages, EachSideReadsBackWhatTheOtherWrote) {
  const BrokerHello hello{std::string(kBrokerNonce), "client"};
  EXPECT_EQ(acceptBrokerHello(toJSON(hello), kBrokerNonce), hello);
  const BrokerReady ready{"client", "generation"};
  EXPECT_EQ(decodeBrokerReady(toJSON(ready)), ready);
  const BrokerRequest request{"client", "7", "debugger.subscribe", {{"tabId", 3}}, testJSON(R"({"x":[1]})")};
  EXPECT_EQ(decodeBrokerRequest(toJSON(request), "client"), request);
  const BrokerProgress progress{"client", "7"};
  EXPECT_EQ(decodeBrokerProgress(toJSON(progress)), progress);
  for (const BrokerResponse& response :
       {BrokerResponse{"client", "7", BrokerResponse::Result{testJSON(R"({"isLive":true})")}},
        BrokerResponse{"client", "7", BrokerResponse::Failure{{{"diagnosticCode", "x"}}}}}) {
    EXPECT_EQ(decodeBrokerResponse(toJSON(response)), response);
  }
}

TEST(BrokerWireMessages, AHelloIsAcceptedOnlyWithTheExactNonceVersionAndAClientId) {
  const std::string longId(1025, 'c');
  const std::string_view refused[] = {
      R"({"kind":"broker:hello","protocolVersion":1,"nonce":"nonce-0123456789","clientId":"c"})",
      R"({"kind":"broker:hello","protocolVersion":"1","nonce":"nonce-0123456788","clientId":"c"})",
      R"({"kind":"broker:hello","protocolVersion":"1","nonce":"nonce-012345678","clientId":"c"})",
      R"({"kind":"broker:hello","protocolVersion":"1","nonce":"nonce-0123456789 ","clientId":"c"})",
      R"({"kind":"broker:hello","protocolVersion":"1","clientId":"c"})",
      R"({"kind":"broker:hello","protocolVersion":"1","nonce":"nonce-0123456789","clientId":""})",
      R"({"kind":"broker:hello","protocolVersion":"1","nonce":"nonce-0123456789","clientId":5})",
      R"({"kind":"broker:hello","protocolVersion":"1","nonce":"nonce-0123456789"})",
      R"({"kind":"broker:request","protocolVersion":"1","nonce":"nonce-0123456789","clientId":"c"})",
      R"({"protocolVersion":"1","nonce":"nonce-0123456789","clientId":"c"})",
      R"(["broker:hello"])",
      R"("broker:hello")",
  };
  for (const auto text : refused) EXPECT_EQ(acceptBrokerHello(testJSON(text), kBrokerNonce), std::nullopt) << text;
  const auto tooLong = toJSON(BrokerHello{std::string(kBrokerNonce), longId});
  EXPECT_EQ(acceptBrokerHello(tooLong, kBrokerNonce), std::nullopt);
  EXPECT_TRUE(acceptBrokerHello(toJSON(BrokerHello{std::string(kBrokerNonce), longId.substr(1)}), kBrokerNonce));
}

TEST(BrokerWireMessages, ARequestFailingTheEnvelopeTestsIsRefusedAsAWhole) {
  const std::string longId(1025, 'r');
  const std::string refused[] = {
      R"({"kind":"broker:request","protocolVersion":"1","clientId":"other","requestId":"1","operation":"o","arguments":{}})",
      R"({"kind":"broker:request","protocolVersion":"1","clientId":"c","requestId":"","operation":"o","arguments":{}})",
      R"({"kind":"broker:request","protocolVersion":"1","clientId":"c","requestId":")" + longId + R"(","operation":"o","arguments":{}})",
      R"({"kind":"broker:request","protocolVersion":"1","clientId":"c","requestId":"1","operation":"o\u0000","arguments":{}})",
      R"({"kind":"broker:request","protocolVersion":"1","clientId":"c","requestId":"1","operation":"o","arguments":[]})",
      R"({"kind":"broker:request","protocolVersion":"1","clientId":"c","requestId":"1","operation":"o"})",
      R"({"kind":"broker:request","protocolVersion":"1","clientId":"c","requestId":1,"operation":"o","arguments":{}})",
      R"({"kind":"broker:request","protocolVersion":"2","clientId":"c","requestId":"1","operation":"o","arguments":{}})",
      R"({"kind":"broker:hello","protocolVersion":"1","clientId":"c","requestId":"1","operation":"o","arguments":{}})",
      R"({"kind":"broker:request","protocolVersion":"1","requestId":"1","operation":"o","arguments":{}})",
      R"(null)",
  };
  for (const auto& text : refused) {
    const auto decoded = decodeBrokerRequest(testJSON(text), "c");
    ASSERT_FALSE(decoded.has_value()) << text;
    EXPECT_EQ(decoded.error(), BrowserProgramFailure::workerProtocolViolation("broker request invalid")) << text;
  }
  const auto list = decodeBrokerRequest(
      testJSON(R"({"kind":"broker:request","protocolVersion":"1","clientId":"c","requestId":"1","operation":"connections.list","arguments":{"any":[1]}})"),
      "c");
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->target, std::nullopt);
}

TEST(BrokerWireMessages, TheClientRefusesBrokerFramesOfAnotherShape) {
  const std::string_view notReady[] = {
      R"({"kind":"broker:ready","protocolVersion":"1","clientId":"c"})",
      R"({"kind":"broker:ready","protocolVersion":1,"clientId":"c","brokerGeneration":"g"})",
  };
  for (const auto text : notReady) EXPECT_EQ(decodeBrokerReady(testJSON(text)), std::nullopt) << text;
  const std::string_view notProgress[] = {
      R"({"kind":"broker:progress","protocolVersion":"1","clientId":"c","requestId":"1","phase":"started"})",
      R"({"kind":"broker:progress","protocolVersion":"1","clientId":"c","requestId":"1"})",
  };
  for (const auto text : notProgress) EXPECT_EQ(decodeBrokerProgress(testJSON(text)), std::nullopt) << text;
  const std::string_view notResponse[] = {
      R"({"kind":"broker:response","protocolVersion":"1","clientId":"c","requestId":"1","ok":true})",
      R"({"kind":"broker:response","protocolVersion":"1","clientId":"c","requestId":"1","ok":false,"failure":"x"})",
      R"({"kind":"broker:response","protocolVersion":"1","clientId":"c","requestId":"1","ok":"true","result":1})",
      R"({"kind":"broker:response","protocolVersion":"1","clientId":"c","ok":true,"result":1})",
  };
  for (const auto text : notResponse) EXPECT_EQ(decodeBrokerResponse(testJSON(text)), std::nullopt) << text;
}

TEST(BrokerWireMessages, AnExchangeTravelsInFramesOverASocketPair) {
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  // A large result, as screenshots are: the whole response goes in one frame.
  const std::string screenshot(8 * 1024 * 1024, 'A');
  std::thread broker([&] {
    auto hello = readFrame(sockets[1], kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
    ASSERT_TRUE(hello.has_value());
    const auto accepted = acceptBrokerHello(*hello, kBrokerNonce);
    ASSERT_TRUE(accepted.has_value());
    ASSERT_TRUE(writeFrame(toJSON(BrokerReady{accepted->clientID, "g"}), sockets[1], kBridgeFrameBytes,
                           BrowserProgramResource::bridgeFrameBytes));
    auto frame = readFrame(sockets[1], kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
    ASSERT_TRUE(frame.has_value());
    const auto request = decodeBrokerRequest(*frame, accepted->clientID);
    ASSERT_TRUE(request.has_value());
    ASSERT_TRUE(writeFrame(toJSON(BrokerProgress{request->clientID, request->requestID}), sockets[1],
                           kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes));
    ASSERT_TRUE(writeFrame(toJSON(BrokerResponse{request->clientID, request->requestID,
                                                 BrokerResponse::Result{foundation::Json(screenshot)}}),
                           sockets[1], kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes));
  });
  const auto send = [&](const BrowserProgramJSONValue& value) {
    return writeFrame(value, sockets[0], kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes).has_value();
  };
  const auto receive = [&] {
    return readFrame(sockets[0], kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes)
        .value_or(BrowserProgramJSONValue());
  };
  EXPECT_TRUE(send(toJSON(BrokerHello{std::string(kBrokerNonce), "client"})));
  EXPECT_EQ(decodeBrokerReady(receive()), (BrokerReady{"client", "g"}));
  EXPECT_TRUE(send(toJSON(BrokerRequest{"client", "1", "connection.call", {}, std::nullopt})));
  EXPECT_EQ(decodeBrokerProgress(receive()), (BrokerProgress{"client", "1"}));
  const auto response = decodeBrokerResponse(receive());
  broker.join();
  ::close(sockets[0]);
  ::close(sockets[1]);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(std::get<BrokerResponse::Result>(response->outcome).value, foundation::Json(screenshot));
}

TEST(BrokerWireMessages, AResponseOfExactlyTheFrameLimitTravelsAndOneByteMoreIsNeverWritten) {
  const auto responseOf = [](std::size_t resultBytes) {
    return toJSON(BrokerResponse{"client", "1", BrokerResponse::Result{foundation::Json(std::string(resultBytes, 'A'))}});
  };
  const std::size_t envelopeBytes = encodedData(responseOf(0)).value().size();
  const std::size_t fitting = kBridgeFrameBytes - envelopeBytes;
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  const auto tooLarge = writeFrame(responseOf(fitting + 1), sockets[0], kBridgeFrameBytes,
                                   BrowserProgramResource::bridgeFrameBytes);
  ASSERT_FALSE(tooLarge.has_value());
  EXPECT_EQ(tooLarge.error(), BrowserProgramFailure::resourceLimit(BrowserProgramResource::bridgeFrameBytes, kBridgeFrameBytes));
  std::optional<BrokerResponse> received;
  std::thread client([&] {
    auto frame = readFrame(sockets[1], kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
    if (frame) received = decodeBrokerResponse(*frame);
  });
  EXPECT_TRUE(writeFrame(responseOf(fitting), sockets[0], kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes));
  client.join();
  ::close(sockets[0]);
  ::close(sockets[1]);
  // What arrives is the fitting response: the refused one left nothing on the socket before it.
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(std::get<BrokerResponse::Result>(received->outcome).value.ifString()->size(), fitting);
}

}  // namespace
}  // namespace browser_provider
