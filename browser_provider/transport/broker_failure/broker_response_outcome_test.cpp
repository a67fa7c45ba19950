// A request's outcome written by the broker's side of a socket pair and read back by the client's.
#include "browser_provider/transport/broker_failure/broker_response_outcome.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/transport/broker_failure/broker_failure_decoding.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Outcome = std::expected<BrowserProgramJSONValue, BrowserProgramFailure>;

// The response to `outcome` as the client reads it off the socket.
BrokerResponse acrossTheSocket(const BrokerResponse& response) {
  int sockets[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  EXPECT_TRUE(writeFrame(toJSON(response), sockets[0], kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes));
  const auto frame = readFrame(sockets[1], kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
  ::close(sockets[0]);
  ::close(sockets[1]);
  EXPECT_TRUE(frame.has_value());
  return decodeBrokerResponse(frame.value_or(BrowserProgramJSONValue())).value_or(BrokerResponse{});
}

TEST(BrokerResponseOutcomes, TheClientSeesTheBrokersValueOrFailure) {
  const BrokerRequest request{"client-1", "41", "connection.call", {}, std::nullopt};
  const auto lease = BrowserProgramFailure::zurireviResponseInvalid("debugger.sendCommand", "broker-client-lease-not-active");
  const auto value = testJSON(R"({"result":{"type":"number","value":2}})");
  const auto answered = acrossTheSocket(brokerResponseFor(request, Outcome(value)));
  EXPECT_EQ(answered, (BrokerResponse{"client-1", "41", BrokerResponse::Result{value}}));
  const struct Case {
    BrowserProgramFailure broker;
    BrowserProgramFailure client;
  } cases[] = {
      {lease, lease},
      {BrowserProgramFailure::withCleanupFailure(BrowserProgramFailure::browserCommandDeadlineExceeded("Page.navigate"),
                                                 "debuggerDetach", BrowserProgramFailure::bridgeDisconnected()),
       BrowserProgramFailure::withCleanupFailure(BrowserProgramFailure::browserCommandDeadlineExceeded("Page.navigate"),
                                                 "debuggerDetach", BrowserProgramFailure::bridgeDisconnected())},
      {BrowserProgramFailure::discoveryRecordInvalid("/home/user/records/x.json", "owner-type-or-mode-mismatch"),
       BrowserProgramFailure::discoveryRecordInvalid("broker-redacted", "owner-type-or-mode-mismatch")},
  };
  for (const auto& c : cases) {
    const auto failed = acrossTheSocket(brokerResponseFor(request, std::unexpected(c.broker)));
    EXPECT_EQ(failed.clientID, "client-1");
    EXPECT_EQ(failed.requestID, "41");
    const auto* failure = std::get_if<BrokerResponse::Failure>(&failed.outcome);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(decodeBrokerFailure(failure->object), c.client);
  }
  const auto unknown = acrossTheSocket(unknownFailureResponseFor(request));
  EXPECT_EQ(unknown, (BrokerResponse{"client-1", "41", BrokerResponse::Failure{{{"diagnosticCode", "browserProgram.unknownFailure"}}}}));
}

}  // namespace
}  // namespace browser_provider
