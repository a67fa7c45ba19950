#include "app/conversation/page_bridge/delivery/conversation_delivery_encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shared_values/testing/model_test_values.hpp"
#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"

namespace wayfern {
namespace {

using testing::json;
using testing::thread;

AgentRuntimeServerRequestIdentity approvalIdentity(VadedRequestID id) {
  return AgentRuntimeServerRequestIdentity::init(std::move(id), "item/commandExecution/requestApproval",
                                                 json(R"({"threadId":"t1","turnId":"u1","itemId":"i1"})"))
      .value();
}

// A routing failure whose redacted description has exactly `byteCount` bytes, with that description:
// its method is `filler` repeated, grown one whole filler character at a time.
std::pair<AgentRuntimeRoutingFailure, std::string> failureDescribedIn(std::size_t byteCount, std::string_view filler) {
  for (std::string method;; method += filler) {
    auto redacted = redactSensitiveText("emptyThreadIdentifier(method: \"" + method + "\")", false);
    if (redacted.size() >= byteCount) {
      EXPECT_EQ(redacted.size(), byteCount) << "no description of that size";
      return {AgentRuntimeRoutingFailure::emptyThreadIdentifier(method), std::move(redacted)};
    }
  }
}

TEST(ConversationDeliveryEncoding, WritesEachDeliveryCaseWithItsMembersAndNullForWhatIsMissing) {
  const std::vector<AgentRuntimeDelivery> deliveries{
      AgentRuntimeDelivery::notification("turn/started", json(R"({"threadId":"t1"})")),
      AgentRuntimeDelivery::notification("thread/tokenUsage", std::nullopt),
      AgentRuntimeDelivery::serverRequest(approvalIdentity(VadedRequestID::string("r-1")), json(R"({"a":1})")),
      AgentRuntimeDelivery::serverRequest(approvalIdentity(VadedRequestID::integer(7)), std::nullopt),
      AgentRuntimeDelivery::lateResponse(VadedRequestID::integer(3),
                                         VadedLateResponseOutcome::result(json(R"({"ok":true})"))),
      AgentRuntimeDelivery::lateResponse(VadedRequestID::string("x"),
                                         VadedLateResponseOutcome::serverError(-32000, "gone", std::nullopt)),
  };
  const auto batch = encodeDeliveryBatch(deliveries, thread("t1"));
  const auto digest = approvalIdentity(VadedRequestID::integer(7)).operationDigest.rawValue();
  EXPECT_EQ(batch, json(R"({"type":"deliveryBatch","deliveries":[
      {"type":"notification","method":"turn/started","params":{"threadId":"t1"}},
      {"type":"notification","method":"thread/tokenUsage","params":null},
      {"type":"serverRequest","requestID":"r-1","method":"item/commandExecution/requestApproval",
       "operationDigest":")" + digest + R"(","params":{"a":1}},
      {"type":"serverRequest","requestID":7,"method":"item/commandExecution/requestApproval",
       "operationDigest":")" + digest + R"(","params":null},
      {"type":"lateResponse","requestID":3,"outcome":{"type":"result","result":{"ok":true}}},
      {"type":"lateResponse","requestID":"x","outcome":{"type":"serverError","code":-32000,"message":"gone","data":null}}
  ]})"));
}

TEST(ConversationDeliveryEncoding, RoutingFailureImpactFollowsTheItemsThread) {
  const auto lifecycle = AgentRuntimeRoutingFailure::invalidTurnLifecycle(
      "turn/completed", AgentRuntimeTurnLifecycleFailure::missingTurn());
  const auto duplicate = AgentRuntimeRoutingFailure::duplicateServerRequestID(VadedRequestID::integer(9));
  struct Case {
    const char* name;
    AgentRuntimeRoutingFailure failure;
    std::optional<ThreadID> threadID;
    VadedJSONValue threadMember;
    const char* impact;
  };
  const std::vector<Case> cases{
      {"lifecycle on a thread", lifecycle, thread("t1"), "t1", "thread"},
      {"lifecycle without a thread", lifecycle, std::nullopt, nullptr, "request"},
      {"request failure on a thread", duplicate, thread("t1"), "t1", "request"},
  };
  for (const auto& testCase : cases) {
    const auto encoded = encodeDelivery(AgentRuntimeDelivery::routingFailure(testCase.failure, true), testCase.threadID);
    EXPECT_EQ(*encoded.find("threadID"), testCase.threadMember) << testCase.name;
    EXPECT_EQ(*encoded.findString("impact"), testCase.impact) << testCase.name;
    EXPECT_EQ(*encoded.findString("code"), testCase.failure.diagnosticCode()) << testCase.name;
    EXPECT_EQ(*encoded.find("replayed"), VadedJSONValue(true)) << testCase.name;
    EXPECT_TRUE(encoded.findString("failure")->starts_with(testCase.failure.diagnosticCode())) << testCase.name;
    EXPECT_EQ(*encoded.find("truncated"), VadedJSONValue(false)) << testCase.name;
  }
}

TEST(ConversationDeliveryEncoding, RoutingFailureDescriptionIsCutAt4096Bytes) {
  struct Case {
    const char* name;
    std::size_t redactedBytes;
    std::string_view filler;
    bool truncated;
  };
  for (const auto& testCase : std::vector<Case>{{"exactly the limit", 4'096, "x", false},
                                                {"one byte over", 4'097, "x", true},
                                                {"cut inside a two-byte character", 4'097, "\xC3\xA9", true}}) {
    const auto [failure, redacted] = failureDescribedIn(testCase.redactedBytes, testCase.filler);
    const auto encoded = encodeDelivery(AgentRuntimeDelivery::routingFailure(failure, false), std::nullopt);
    const auto& shown = *encoded.findString("failure");
    EXPECT_EQ(*encoded.find("truncated"), VadedJSONValue(testCase.truncated)) << testCase.name;
    if (!testCase.truncated) {
      EXPECT_EQ(shown, redacted) << testCase.name;
    } else if (testCase.filler.size() == 1 || (static_cast<unsigned char>(redacted[4'095]) & 0xC0) != 0xC0) {
      EXPECT_EQ(shown, redacted.substr(0, 4'096)) << testCase.name;
    } else {
      // The cut leaves the first byte of a character: it comes out as U+FFFD.
      EXPECT_EQ(shown, redacted.substr(0, 4'095) + "\xEF\xBF\xBD") << testCase.name;
    }
  }
}

TEST(ConversationDeliveryEncodingDeathTest, AnEmptyBatchStopsTheProcess) {
  EXPECT_DEATH(encodeDeliveryBatch({}, std::nullopt), "at least one delivery");
}

}  // namespace
}  // namespace wayfern
