// The two ends of the control channel against each other: what the application writes, the relay reads,
// and what the relay answers, the application takes as the answer to that command.
#include "libs/relay_control/relay_control_protocol.hpp"

#include <gtest/gtest.h>

#include "libs/relay_control/relay_control_command.hpp"
#include "libs/relay_control/responses_relay_control_command.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kRevision = "0F2C7A8E-5B61-4D3A-9E47-1C2B3D4E5F60";

// The line without its line feed, as the relay's line reader hands it on.
std::string withoutLineFeed(std::string line) {
  EXPECT_EQ(line.back(), '\n');
  line.pop_back();
  return line;
}

TEST(RelayControlProtocolTest, TheRelayReadsEveryCommandTheApplicationWrites) {
  ResponsesRelayControlRequest credential(ResponsesRelayControlAction::setVodiDUD, 7);
  credential.service = "vodidud";
  credential.accessToken = "header.payload.signature";
  credential.accountID = "account-1";
  credential.credentialRevision = foundation::Uuid::parse(kRevision);
  ResponsesRelayControlRequest recovery(ResponsesRelayControlAction::beginMediaRecovery, 8);
  recovery.recovery = ResponsesRelayMediaRecovery{"thread-1", "turn-2"};
  struct Case {
    std::string name;
    ResponsesRelayControlRequest request;
    relay::RelayControlCommand expected;
  };
  const std::vector<Case> cases = {
      {"credential", credential,
       {relay_control::kProtocolVersion, 41, "setVodiDUD", 7, "vodidud", "header.payload.signature", "account-1",
        std::string(kRevision), std::nullopt}},
      {"media recovery", recovery,
       {relay_control::kProtocolVersion, 41, "beginMediaRecovery", 8, {}, {}, {}, {},
        relay::MediaRecoveryIdentity{"thread-1", "turn-2"}}},
  };
  for (const auto& [name, request, expected] : cases) {
    SCOPED_TRACE(name);
    auto line = encodeResponsesRelayControlCommand(request, 41);
    ASSERT_TRUE(line.has_value());

    const auto command = relay::decodeRelayControlCommand(withoutLineFeed(*line));

    ASSERT_TRUE(command.has_value()) << command.error();
    EXPECT_EQ(*command, expected);
  }
}

TEST(RelayControlProtocolTest, TheApplicationTakesTheRelaysAcknowledgementAsTheAnswerToItsCommand) {
  struct Case {
    std::string name;
    relay::RelayControlAck ack;
    std::optional<ResponsesRelayControlChannelFailure> expected;
  };
  const std::vector<Case> cases = {
      {"applied", {41, 7, true, "applied"}, std::nullopt},
      {"rejected", {41, 7, false, "staleEpoch"}, ResponsesRelayControlChannelFailure::rejected("staleEpoch")},
      {"another command's", {40, 7, true, "applied"},
       ResponsesRelayControlChannelFailure::of(ResponsesRelayControlChannelFailure::Case::invalidAcknowledgement)},
  };
  for (const auto& [name, ack, expected] : cases) {
    SCOPED_TRACE(name);
    const auto acknowledgement = decodeResponsesRelayControlAcknowledgement(withoutLineFeed(relay::encodeRelayControlAck(ack)));

    ASSERT_TRUE(acknowledgement.has_value());
    EXPECT_EQ(acknowledgement->protocolVersion, relay_control::kProtocolVersion);
    EXPECT_EQ(judgeResponsesRelayControlAcknowledgement(*acknowledgement, 41, 7), expected);
  }
}

}  // namespace
}  // namespace wayfern
