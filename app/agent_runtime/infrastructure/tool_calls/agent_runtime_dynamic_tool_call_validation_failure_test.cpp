#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call_validation_failure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using DynamicToolCallValidationFailure = AgentRuntimeDynamicToolCallValidationFailure;

using testing::turn;

TEST(DynamicToolCallValidationFailure, CodeIsTheCaseNameAndTextCarriesThePayload) {
  struct Case {
    DynamicToolCallValidationFailure failure;
    std::string code;
    std::string text;
  };
  const std::vector<Case> cases{
      {DynamicToolCallValidationFailure::missingField("threadId"), "missingField", R"(missingField(name: "threadId"))"},
      {DynamicToolCallValidationFailure::invalidFieldType("namespace"), "invalidFieldType",
       R"(invalidFieldType(name: "namespace"))"},
      {DynamicToolCallValidationFailure::invalidTurnIdentifier(
           {AgentTurnIDValidationFailure::Case::byteLimitExceeded, 256, 300}),
       "invalidTurnIdentifier",
       "invalidTurnIdentifier(Wayfern.AgentTurnIDValidationFailure.byteLimitExceeded(limit: 256, actual: 300))"},
      {DynamicToolCallValidationFailure::turnNotActive(std::nullopt, turn("t2")), "turnNotActive",
       R"(turnNotActive(expected: nil, actual: "t2"))"},
      {DynamicToolCallValidationFailure::turnNotActive(turn("t1"), turn("t2")), "turnNotActive",
       R"(turnNotActive(expected: "t1", actual: "t2"))"},
      {DynamicToolCallValidationFailure::duplicateRequestID(VadedRequestID::integer(7)), "duplicateRequestID",
       "duplicateRequestID(Wayfern.VadedRequestID.integer(7))"},
      {DynamicToolCallValidationFailure::expectedParamsObject(), "expectedParamsObject", "expectedParamsObject"},
      {DynamicToolCallValidationFailure::invalidThreadIdentifier(ThreadIDValidationFailure::emptyAppServerValue),
       "invalidThreadIdentifier", "invalidThreadIdentifier(Wayfern.ThreadIDValidationFailure.emptyAppServerValue)"},
      {DynamicToolCallValidationFailure::runtimeGenerationUnavailable(), "runtimeGenerationUnavailable",
       "runtimeGenerationUnavailable"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.failure.diagnosticCode(), testCase.code);
    EXPECT_EQ(testCase.failure.plainText(), testCase.text);
    EXPECT_EQ(testCase.failure.qualifiedText(), "Wayfern.AgentRuntimeDynamicToolCallValidationFailure." + testCase.text);
  }
}

TEST(DynamicToolCallValidationFailure, EqualityComparesThePayload) {
  EXPECT_EQ(DynamicToolCallValidationFailure::missingField("tool"),
            DynamicToolCallValidationFailure::missingField("tool"));
  EXPECT_NE(DynamicToolCallValidationFailure::missingField("tool"),
            DynamicToolCallValidationFailure::invalidFieldType("tool"));
  EXPECT_NE(DynamicToolCallValidationFailure::missingField("tool"),
            DynamicToolCallValidationFailure::missingField("callId"));
  EXPECT_NE(DynamicToolCallValidationFailure::turnNotActive(std::nullopt, turn("t")),
            DynamicToolCallValidationFailure::turnNotActive(turn("t"), turn("t")));
}

}  // namespace
}  // namespace wayfern
