#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_params.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using TurnLifecycleFailure = AgentRuntimeTurnLifecycleFailure;

using testing::thread;
using testing::turn;

using testing::kGeneration;

struct ParamsCase {
  std::string name;
  std::optional<std::string> params;  // notification params as JSON text; none when absent
  bool routedToThread = true;         // routed to thread "thr_1"
  bool generationCurrent = true;
  std::expected<AgentRuntimeTurnLifecycleParams, TurnLifecycleFailure> expected;
};

class TurnLifecycleParams : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(TurnLifecycleParams, ProjectsTheNotification) {
  const auto& testCase = GetParam();
  std::optional<VadedJSONValue> params;
  if (testCase.params) {
    auto parsed = foundation::readJson(*testCase.params);
    ASSERT_TRUE(parsed.has_value()) << *testCase.params;
    params = std::move(*parsed);
  }
  const auto scope = testCase.routedToThread ? std::optional(thread("thr_1")) : std::nullopt;
  const auto generation = testCase.generationCurrent ? std::optional(kGeneration) : std::nullopt;

  const auto projected = turnLifecycleParams(params, scope, generation);

  if (testCase.expected) {
    ASSERT_TRUE(projected.has_value()) << projected.error().qualifiedText();
    EXPECT_EQ(*projected, *testCase.expected);
  } else {
    ASSERT_FALSE(projected.has_value());
    EXPECT_EQ(projected.error(), testCase.expected.error()) << projected.error().qualifiedText();
  }
}

std::expected<AgentRuntimeTurnLifecycleParams, TurnLifecycleFailure> projected(std::string_view turnText,
                                                                               std::string status) {
  return AgentRuntimeTurnLifecycleParams{turn(turnText), std::move(status)};
}
std::expected<AgentRuntimeTurnLifecycleParams, TurnLifecycleFailure> refused(TurnLifecycleFailure failure) {
  return std::unexpected(std::move(failure));
}

constexpr std::string_view kStarted =
    R"({"threadId":"thr_1","turn":{"id":"turn_7","items":[],"status":"inProgress","error":null}})";
constexpr std::string_view kFailed =
    R"({"threadId":"thr_1","turn":{"id":"turn_7","items":[],"status":"failed",)"
    R"("error":{"message":"Quota exceeded"}}})";

INSTANTIATE_TEST_SUITE_P(
    Shapes, TurnLifecycleParams,
    ::testing::Values(
        ParamsCase{"started", std::string(kStarted), true, true, projected("turn_7", "inProgress")},
        ParamsCase{"failedCompletion", std::string(kFailed), true, true, projected("turn_7", "failed")},
        // The status is passed on as sent; whether it suits the method is decided afterwards.
        ParamsCase{"unknownStatus", R"({"threadId":"thr_1","turn":{"id":"t","status":"paused"}})", true, true,
                   projected("t", "paused")},
        ParamsCase{"noScopeThreadBeforeGeneration", std::string(kStarted), false, false,
                   refused(TurnLifecycleFailure::expectedParamsObject())},
        ParamsCase{"noGenerationBeforeShape", "[]", true, false,
                   refused(TurnLifecycleFailure::runtimeGenerationUnavailable())},
        ParamsCase{"noParams", std::nullopt, true, true, refused(TurnLifecycleFailure::expectedParamsObject())},
        ParamsCase{"emptyObject", "{}", true, true, refused(TurnLifecycleFailure::expectedParamsObject())},
        ParamsCase{"arrayParams", R"([{"threadId":"thr_1"}])", true, true,
                   refused(TurnLifecycleFailure::expectedParamsObject())},
        ParamsCase{"threadIdNumber", R"({"threadId":1,"turn":{"id":"t","status":"inProgress"}})", true, true,
                   refused(TurnLifecycleFailure::expectedParamsObject())},
        ParamsCase{"turnMissing", R"({"threadId":"thr_1","turnId":"t"})", true, true,
                   refused(TurnLifecycleFailure::expectedParamsObject())},
        ParamsCase{"turnNotObject", R"({"threadId":"thr_1","turn":"t"})", true, true,
                   refused(TurnLifecycleFailure::expectedParamsObject())},
        ParamsCase{"turnIdNumber", R"({"threadId":"thr_1","turn":{"id":7,"status":"inProgress"}})", true, true,
                   refused(TurnLifecycleFailure::expectedParamsObject())},
        ParamsCase{"statusMissing", R"({"threadId":"thr_1","turn":{"id":"t"}})", true, true,
                   refused(TurnLifecycleFailure::expectedParamsObject())},
        ParamsCase{"statusNull", R"({"threadId":"thr_1","turn":{"id":"t","status":null}})", true, true,
                   refused(TurnLifecycleFailure::expectedParamsObject())},
        // Shape is checked before the thread, so a malformed turn of another thread is a shape failure.
        ParamsCase{"otherThreadWithBadShape", R"({"threadId":"thr_2","turn":{"id":"t"}})", true, true,
                   refused(TurnLifecycleFailure::expectedParamsObject())},
        ParamsCase{"emptyThreadIdIsNoMismatch", R"({"threadId":"","turn":{"id":"t","status":"inProgress"}})", true,
                   true, refused(TurnLifecycleFailure::expectedParamsObject())},
        ParamsCase{"otherThread", R"({"threadId":"thr_2","turn":{"id":"","status":"inProgress"}})", true, true,
                   refused(TurnLifecycleFailure::threadMismatch(thread("thr_1"), thread("thr_2")))},
        ParamsCase{"emptyTurnId", R"({"threadId":"thr_1","turn":{"id":"","status":"completed"}})", true, true,
                   refused(TurnLifecycleFailure::invalidTurnID({AgentTurnIDValidationFailure::Case::emptyAppServerValue,
                                                                0, 0}))},
        ParamsCase{"turnIdWithNewline", R"({"threadId":"thr_1","turn":{"id":"t\n","status":"completed"}})", true, true,
                   refused(TurnLifecycleFailure::invalidTurnID({AgentTurnIDValidationFailure::Case::controlCharacter, 0,
                                                                0}))}),
    [](const ::testing::TestParamInfo<ParamsCase>& param) { return param.param.name; });

}  // namespace
}  // namespace wayfern
