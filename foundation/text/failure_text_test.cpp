#include "foundation/text/failure_text.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(FailureText, PlainAndQualifiedForms) {
  EXPECT_EQ(FailureText("notConnected").plain(), "notConnected");
  EXPECT_EQ(FailureText("notConnected").qualified("VadedClientFailure"), "Wayfern.VadedClientFailure.notConnected");
  EXPECT_EQ(FailureText("pendingRequestCapacityExceeded").integer("limit", 4096).qualified("VadedClientFailure"),
            "Wayfern.VadedClientFailure.pendingRequestCapacityExceeded(limit: 4096)");
  const std::string nested = FailureText("processExited").integer("status", 9).qualified("VadedClientDisconnectReason");
  EXPECT_EQ(FailureText("disconnected").raw("", nested).qualified("VadedClientFailure"),
            "Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.processExited(status: 9))");
  EXPECT_EQ(FailureText("relayControlFailed").text("code", "say \"hi\"\\").boolean("accountRequestMayHaveExecuted", false).plain(),
            "relayControlFailed(code: \"say \\\"hi\\\"\\\\\", accountRequestMayHaveExecuted: false)");
}

}  // namespace
}  // namespace foundation
