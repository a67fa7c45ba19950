#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_reply.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using DynamicToolCallValidationFailure = AgentRuntimeDynamicToolCallValidationFailure;
using Item = AgentRuntimeDynamicToolOutputContentItem;
using Reply = AgentRuntimeDynamicToolReply;

std::string written(const VadedJSONValue& value) { return foundation::writeJson(value).value(); }

using testing::turn;

TEST(DynamicToolResponse, ContentItemsKeepTheirOrderAndWireNames) {
  const AgentRuntimeDynamicToolResponse response{
      {Item::inputText("done: 2"), Item::inputImage("data:image/png;base64,iVBORw0KGgo="),
       Item::inputAudio("https://media.example/clip.wav")},
      true};

  EXPECT_EQ(written(response.jsonValue()),
            R"({"contentItems":[{"text":"done: 2","type":"inputText"},)"
            R"({"imageUrl":"data:image/png;base64,iVBORw0KGgo=","type":"inputImage"},)"
            R"({"audioUrl":"https://media.example/clip.wav","type":"inputAudio"}],"success":true})");
}

TEST(DynamicToolReply, ResponsesAreResultsEvenWhenTheToolFailed) {
  struct Case {
    AgentRuntimeDynamicToolResponse response;
    std::string result;
  };
  const std::vector<Case> cases{
      {{{Item::inputText("a"), Item::inputImage("file:///tmp/shot.png")}, true},
       R"({"contentItems":[{"text":"a","type":"inputText"},{"imageUrl":"file:///tmp/shot.png","type":"inputImage"}],)"
       R"("success":true})"},
      {{{Item::inputText("tool said no")}, false},
       R"({"contentItems":[{"text":"tool said no","type":"inputText"}],"success":false})"},
      {{{}, false}, R"({"contentItems":[],"success":false})"},
  };
  for (const auto& testCase : cases) {
    const auto reply = Reply::forOutcome(testCase.response);
    const auto* result = std::get_if<Reply::Result>(&reply.form());
    ASSERT_NE(result, nullptr) << testCase.result;
    EXPECT_EQ(written(result->result), testCase.result);
  }
}

struct ErrorCase {
  std::string name;
  Reply reply;
  std::int64_t code;
  std::string message;
  std::string data;
};

class DynamicToolErrorReply : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DynamicToolErrorReply, NamesTheFailureCaseOnly) {
  const auto& testCase = GetParam();
  const auto* error = std::get_if<Reply::Error>(&testCase.reply.form());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, testCase.code);
  EXPECT_EQ(error->message, testCase.message);
  EXPECT_EQ(written(error->data), testCase.data);
}

ErrorCase invalid(std::string name, const DynamicToolCallValidationFailure& failure, std::string code) {
  return {std::move(name), Reply::invalidCall(failure), -32602, "Invalid dynamic tool call",
          R"({"failure":")" + code + R"("})"};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DynamicToolErrorReply,
    ::testing::Values(
        invalid("missingField", DynamicToolCallValidationFailure::missingField("threadId"), "missingField"),
        invalid("invalidFieldType", DynamicToolCallValidationFailure::invalidFieldType("namespace"),
                "invalidFieldType"),
        invalid("invalidTurnIdentifier",
                DynamicToolCallValidationFailure::invalidTurnIdentifier(
                    {AgentTurnIDValidationFailure::Case::controlCharacter, 0, 0}),
                "invalidTurnIdentifier"),
        invalid("turnNotActive", DynamicToolCallValidationFailure::turnNotActive(turn("a"), turn("b")),
                "turnNotActive"),
        invalid("duplicateRequestID", DynamicToolCallValidationFailure::duplicateRequestID(VadedRequestID::integer(3)),
                "duplicateRequestID"),
        invalid("expectedParamsObject", DynamicToolCallValidationFailure::expectedParamsObject(),
                "expectedParamsObject"),
        invalid(
            "invalidThreadIdentifier",
            DynamicToolCallValidationFailure::invalidThreadIdentifier(ThreadIDValidationFailure::emptyAppServerValue),
            "invalidThreadIdentifier"),
        invalid("runtimeGenerationUnavailable", DynamicToolCallValidationFailure::runtimeGenerationUnavailable(),
                "runtimeGenerationUnavailable"),
        ErrorCase{"noDispatcher", Reply::unavailable(), -32601, "Dynamic tool unavailable",
                  R"({"failure":"unavailable"})"},
        ErrorCase{"noProviderTakesTheCall",
                  Reply::forOutcome(std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable)), -32601,
                  "Dynamic tool unavailable", R"({"failure":"unavailable"})"},
        ErrorCase{"providerFailed",
                  Reply::forOutcome(std::unexpected(AgentRuntimeDynamicToolDispatchFailure::internalFailure)), -32603,
                  "Dynamic tool execution failed", R"({"failure":"internalFailure"})"}),
    [](const ::testing::TestParamInfo<ErrorCase>& param) { return param.param.name; });

}  // namespace
}  // namespace wayfern
