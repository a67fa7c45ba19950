#pragma once
// For tests: the relay program started against the maker stand-in and a VodiDUD backend stand-in, both
// recording what they received, with the maker credential committed.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/testing/http_test_client.hpp"
#include "relay/tests/relay_process.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace relay::testing {

using platform::testing::HttpTestAnswer;
using platform::testing::postHttpTestRequest;
using platform::testing::relayRequestHeaders;

inline const std::string kModelBody = R"({"model":"nlm-6-astra","input":"hi","reasoning":{"effort":"low"}})";

struct RelayFixture : ::testing::Test {
  stand_ins::MakerModelServiceStandIn maker;
  stand_ins::LoopbackHttpsServer vodiDUD{stand_ins::testServerIdentity(), [this](const stand_ins::StandInRequest&) {
                                           const std::lock_guard lock(vodiDUDMutex);
                                           return vodiDUDAnswer;
                                         }};
  std::mutex vodiDUDMutex;
  stand_ins::StandInResponse vodiDUDAnswer = stand_ins::eventStreamAnswer(stand_ins::completedResponseEvents("resp_v"));
  RelayProcess relay{{maker.port(), vodiDUD.port()}};
  std::uint16_t port = 0;

  void SetUp() override {
    const auto ready = relay.readyWithMakerCredential();
    ASSERT_TRUE(ready.has_value());
    port = *ready;
  }
  void connectVodiDUD() {
    ASSERT_EQ(relay.command(controlCommandLine(3, "setVodiDUD", 2,
                                    R"(,"accessToken":")" + kVodiDUDToken + R"(","accountID":"acc-1","credentialRevision":")" +
                                        kRevision + "\"")),
              appliedAcknowledgement(3, 2));
  }
};

}  // namespace relay::testing
