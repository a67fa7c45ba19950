#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call_validation_failure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using Failure = AgentRuntimeDynamicToolCallValidationFailure;

AgentTurnID turn(std::string_view text) { return AgentTurnID::initValidatingAppServerValue(text).value(); }

TEST(DynamicToolCallValidationFailure, CodeIsTheCaseNameAndTextCarriesThePayload) {
  struct Case {
    Failure failure;
    std::string code;
    std::string text;
  };
  const std::vector<Case> cases{
      {Failure::missingField("threadId"), "missingField", R"(missingField(name: "threadId"))"},
      {Failure::invalidFieldType("namespace"), "invalidFieldType", R"(invalidFieldType(name: "namespace"))"},
      {Failure::invalidTurnIdentifier({AgentTurnIDValidationFailure::Case::byteLimitExceeded, 256, 300}),
       "invalidTurnIdentifier",
       "invalidTurnIdentifier(Wayfern.AgentTurnIDValidationFailure.byteLimitExceeded(limit: 256, actual: 300))"},
      {Failure::turnNotActive(std::nullopt, turn("t2")), "turnNotActive", R"(turnNotActive(expected: nil, actual: "t2"))"},
      {Failure::turnNotActive(turn("t1"), turn("t2")), "turnNotActive",
       R"(turnNotActive(expected: "t1", actual: "t2"))"},
      {Failure::duplicateRequestID(VadedRequestID::integer(7)), "duplicateRequestID",
       "duplicateRequestID(Wayfern.VadedRequestID.integer(7))"},
      {Failure::expectedParamsObject(), "expectedParamsObject", "expectedParamsObject"},
      {Failure::invalidThreadIdentifier(ThreadIDValidationFailure::emptyAppServerValue), "invalidThreadIdentifier",
       "invalidThreadIdentifier(Wayfern.ThreadIDValidationFailure.emptyAppServerValue)"},
      {Failure::runtimeGenerationUnavailable(), "runtimeGenerationUnavailable", "runtimeGenerationUnavailable"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.failure.diagnosticCode(), testCase.code);
    EXPECT_EQ(testCase.failure.plainText(), testCase.text);
    EXPECT_EQ(testCase.failure.qualifiedText(), "Wayfern.AgentRuntimeDynamicToolCallValidationFailure." + testCase.text);
  }
}

TEST(DynamicToolCallValidationFailure, EqualityComparesThePayload) {
  EXPECT_EQ(Failure::missingField("tool"), Failure::missingField("tool"));
  EXPECT_NE(Failure::missingField("tool"), Failure::invalidFieldType("tool"));
  EXPECT_NE(Failure::missingField("tool"), Failure::missingField("callId"));
  EXPECT_NE(Failure::turnNotActive(std::nullopt, turn("t")), Failure::turnNotActive(turn("t"), turn("t")));
}

}  // namespace
}  // namespace wayfern
