#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using DynamicToolCallValidationFailure = AgentRuntimeDynamicToolCallValidationFailure;

using testing::json;

using testing::thread;
using testing::turn;

using testing::kGeneration;
const ComputerVisionServiceSelection kVision{"vision-route-a"};

// The bus's routes as the call reads them; counts the look-ups so a test can tell whether the route
// was consulted at all.
struct Routes {
  std::map<std::string, AgentRuntimeDynamicToolCallRoute> byThread;
  int lookups = 0;

  AgentRuntimeDynamicToolCallRouteLookup lookup() {
    return [this](const ThreadID& id) -> std::optional<AgentRuntimeDynamicToolCallRoute> {
      ++lookups;
      const auto found = byThread.find(id.rawValue());
      if (found == byThread.end()) return std::nullopt;
      return found->second;
    };
  }
};

Routes activeTurn(std::string_view threadText, std::string_view turnText) {
  Routes routes;
  routes.byThread[std::string(threadText)] = {turn(turnText), kVision};
  return routes;
}

struct RefusedCase {
  std::string name;
  std::optional<std::string> params;  // JSON text; none for a server request without params
  bool generationCurrent = true;
  DynamicToolCallValidationFailure expected;
  bool routeConsulted = false;
};

class DynamicToolCallRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DynamicToolCallRefusal, FirstFailingCheckDecides) {
  const auto& testCase = GetParam();
  Routes routes = activeTurn("thr_1", "turn_1");
  routes.byThread["thr_idle"] = {std::nullopt, std::nullopt};
  std::optional<VadedJSONValue> params;
  if (testCase.params) params = json(*testCase.params);
  const auto generation = testCase.generationCurrent ? std::optional(kGeneration) : std::nullopt;

  const auto call =
      AgentRuntimeDynamicToolCall::initFromParams(VadedRequestID::integer(7), params, generation, routes.lookup());

  ASSERT_FALSE(call.has_value());
  EXPECT_EQ(call.error(), testCase.expected) << call.error().qualifiedText();
  EXPECT_EQ(routes.lookups > 0, testCase.routeConsulted);
}

// Each case breaks exactly the check it names while every later field is broken too, so a check run
// out of order shows up as a different failure.
INSTANTIATE_TEST_SUITE_P(
    InOrder, DynamicToolCallRefusal,
    ::testing::Values(
        RefusedCase{"noParams", std::nullopt, true, DynamicToolCallValidationFailure::expectedParamsObject()},
        RefusedCase{"arrayParamsWithoutGeneration", R"([1,2])", false,
                    DynamicToolCallValidationFailure::expectedParamsObject()},
        RefusedCase{"nullParams", "null", true, DynamicToolCallValidationFailure::expectedParamsObject()},
        RefusedCase{"stringParams", R"("thr_1")", true, DynamicToolCallValidationFailure::expectedParamsObject()},
        RefusedCase{"noGenerationWithValidParams",
                    R"({"threadId":"thr_1","turnId":"turn_1","callId":"c","tool":"js","arguments":{}})", false,
                    DynamicToolCallValidationFailure::runtimeGenerationUnavailable()},
        RefusedCase{"noGenerationWithEmptyObject", "{}", false,
                    DynamicToolCallValidationFailure::runtimeGenerationUnavailable()},
        RefusedCase{"threadIdMissingBeforeEverythingElse", R"({"turnId":3,"namespace":4})", true,
                    DynamicToolCallValidationFailure::missingField("threadId")},
        RefusedCase{"threadIdNotString", R"({"threadId":12,"turnId":"turn_1"})", true,
                    DynamicToolCallValidationFailure::invalidFieldType("threadId")},
        RefusedCase{"threadIdNull", R"({"threadId":null})", true,
                    DynamicToolCallValidationFailure::invalidFieldType("threadId")},
        RefusedCase{
            "threadIdEmpty", R"({"threadId":"","turnId":3})", true,
            DynamicToolCallValidationFailure::invalidThreadIdentifier(ThreadIDValidationFailure::emptyAppServerValue)},
        RefusedCase{"turnIdMissing", R"({"threadId":"thr_1","callId":1})", true,
                    DynamicToolCallValidationFailure::missingField("turnId")},
        RefusedCase{"turnIdNotString", R"({"threadId":"thr_1","turnId":["turn_1"]})", true,
                    DynamicToolCallValidationFailure::invalidFieldType("turnId")},
        RefusedCase{"turnIdEmpty", R"({"threadId":"thr_1","turnId":""})", true,
                    DynamicToolCallValidationFailure::invalidTurnIdentifier(
                        {AgentTurnIDValidationFailure::Case::emptyAppServerValue, 0, 0})},
        RefusedCase{"turnIdWithControlCharacter", R"({"threadId":"thr_1","turnId":"turn\u0007"})", true,
                    DynamicToolCallValidationFailure::invalidTurnIdentifier(
                        {AgentTurnIDValidationFailure::Case::controlCharacter, 0, 0})},
        RefusedCase{"turnIdTooLong", R"({"threadId":"thr_1","turnId":")" + std::string(257, 't') + R"("})", true,
                    DynamicToolCallValidationFailure::invalidTurnIdentifier(
                        {AgentTurnIDValidationFailure::Case::byteLimitExceeded, 256, 257})},
        RefusedCase{"threadWithoutRoute", R"({"threadId":"thr_9","turnId":"turn_1"})", true,
                    DynamicToolCallValidationFailure::turnNotActive(std::nullopt, turn("turn_1")), true},
        RefusedCase{"threadWithoutActiveTurn", R"({"threadId":"thr_idle","turnId":"turn_1"})", true,
                    DynamicToolCallValidationFailure::turnNotActive(std::nullopt, turn("turn_1")), true},
        RefusedCase{"otherTurnActive", R"({"threadId":"thr_1","turnId":"turn_0","callId":4})", true,
                    DynamicToolCallValidationFailure::turnNotActive(turn("turn_1"), turn("turn_0")), true},
        RefusedCase{"argumentsMissing", R"({"threadId":"thr_1","turnId":"turn_1","callId":4})", true,
                    DynamicToolCallValidationFailure::missingField("arguments"), true},
        RefusedCase{"callIdMissing", R"({"threadId":"thr_1","turnId":"turn_1","arguments":1,"namespace":4})", true,
                    DynamicToolCallValidationFailure::missingField("callId"), true},
        RefusedCase{"callIdNotString",
                    R"({"threadId":"thr_1","turnId":"turn_1","arguments":1,"callId":4,"namespace":4})", true,
                    DynamicToolCallValidationFailure::invalidFieldType("callId"), true},
        RefusedCase{"namespaceNumber", R"({"threadId":"thr_1","turnId":"turn_1","arguments":1,"callId":"c",
                    "namespace":3})",
                    true, DynamicToolCallValidationFailure::invalidFieldType("namespace"), true},
        RefusedCase{"namespaceObject", R"({"threadId":"thr_1","turnId":"turn_1","arguments":1,"callId":"c",
                    "namespace":{},"tool":"js"})",
                    true, DynamicToolCallValidationFailure::invalidFieldType("namespace"), true},
        RefusedCase{"toolMissing", R"({"threadId":"thr_1","turnId":"turn_1","arguments":1,"callId":"c"})", true,
                    DynamicToolCallValidationFailure::missingField("tool"), true},
        RefusedCase{"toolNotString", R"({"threadId":"thr_1","turnId":"turn_1","arguments":1,"callId":"c",
                    "tool":false})",
                    true, DynamicToolCallValidationFailure::invalidFieldType("tool"), true}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return param.param.name; });

TEST(DynamicToolCall, AcceptsACallOfTheActiveTurnWithEveryFieldAsSent) {
  Routes routes = activeTurn("thr_1", "turn_1");
  const auto params = json(R"({"threadId":"thr_1","turnId":"turn_1","callId":"call_42",
      "namespace":"corvane_talvo_desktop","tool":"js","arguments":{"code":"1 + 1","nested":[1.5,null]},
      "extra":"ignored"})");

  const auto call = AgentRuntimeDynamicToolCall::initFromParams(VadedRequestID::string("srv-3"), params,
                                                                kGeneration, routes.lookup());

  ASSERT_TRUE(call.has_value()) << call.error().qualifiedText();
  const AgentRuntimeDynamicToolCall expected{
      .identity = {VadedRequestID::string("srv-3"), kGeneration, thread("thr_1"), turn("turn_1"), "call_42"},
      .toolNamespace = "corvane_talvo_desktop",
      .tool = "js",
      .arguments = json(R"({"code":"1 + 1","nested":[1.5,null]})"),
      .visionServiceSelection = kVision,
  };
  EXPECT_EQ(*call, expected);
}

TEST(DynamicToolCall, TakesNullArgumentsNullNamespaceAnEmptyCallIdAndARouteWithoutVision) {
  Routes routes;
  routes.byThread["thr_1"] = {turn("turn_1"), std::nullopt};
  const auto params =
      json(R"({"threadId":"thr_1","turnId":"turn_1","callId":"","namespace":null,"tool":"","arguments":null})");

  const auto call =
      AgentRuntimeDynamicToolCall::initFromParams(VadedRequestID::integer(1), params, kGeneration, routes.lookup());

  ASSERT_TRUE(call.has_value()) << call.error().qualifiedText();
  EXPECT_EQ(call->identity.callID, "");
  EXPECT_EQ(call->toolNamespace, std::nullopt);
  EXPECT_EQ(call->tool, "");
  EXPECT_EQ(call->arguments, VadedJSONValue(nullptr));
  EXPECT_EQ(call->visionServiceSelection, std::nullopt);
}

TEST(DynamicToolCall, AbsentNamespaceIsNoNamespace) {
  Routes routes = activeTurn("thr_1", "turn_1");
  const auto params = json(R"({"threadId":"thr_1","turnId":"turn_1","callId":"c","tool":"js","arguments":[]})");

  const auto call =
      AgentRuntimeDynamicToolCall::initFromParams(VadedRequestID::integer(1), params, kGeneration, routes.lookup());

  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->toolNamespace, std::nullopt);
  EXPECT_EQ(call->arguments, json("[]"));
}

TEST(DynamicToolCallIdentity, EqualOnlyWhenEveryFieldIsEqual) {
  const AgentRuntimeDynamicToolCallIdentity base{VadedRequestID::integer(5), kGeneration, thread("thr_1"),
                                                 turn("turn_1"), "call"};
  auto otherRequest = base;
  otherRequest.requestID = VadedRequestID::string("5");
  auto otherGeneration = base;
  otherGeneration.runtimeGeneration = AgentRuntimeGeneration{foundation::Uuid::random()};
  auto otherThread = base;
  otherThread.threadID = thread("thr_2");
  auto otherTurn = base;
  otherTurn.turnID = turn("turn_2");
  auto otherCall = base;
  otherCall.callID = "Call";

  EXPECT_EQ(base, AgentRuntimeDynamicToolCallIdentity(base));
  for (const auto& different : {otherRequest, otherGeneration, otherThread, otherTurn, otherCall}) {
    EXPECT_NE(base, different);
  }
}

}  // namespace
}  // namespace wayfern
