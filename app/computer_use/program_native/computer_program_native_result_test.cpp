#include "app/computer_use/program_native/computer_program_native_result.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

foundation::Json parsedResultValue(std::string_view text) { return foundation::readJson(text).value(); }

struct RenderCase {
  const char* name;
  const char* value;
  const char* text;
};

class NativeResultRenderingTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(NativeResultRenderingTest, RendersTheValueAsTheModelReadsIt) {
  EXPECT_EQ(ComputerProgramNativeResult::renderText(parsedResultValue(GetParam().value)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NativeResultRenderingTest,
    ::testing::Values(
        RenderCase{"worked_example",
                   R"({"windowId":812,"status":"complete","truncated":true,"hint":"x","elements":[{"id":"0","elementIndex":3,
                       "description":"window Editor","children":[{"id":"0/1","description":"button Save","enabled":true}]}]})",
                   "Window 812 \u00B7 AX\nstatus: complete\n3 window Editor\n  1 button Save {\"enabled\":true}\n"
                   "[truncated; read a specific element for more]\n{\"hint\":\"x\"}"},
        RenderCase{"empty_elements", R"({"elements":[]})", ""},
        RenderCase{"query_without_matches", R"({"queries":[{"query":"Save","matches":[]}]})",
                   "Query \"Save\":\n  [no matches in observed coverage]"},
        RenderCase{"query_without_query", R"({"queries":[{"matches":[{"id":"0/2","description":"a"}],"truncated":true}]})",
                   "Query null:\n  0 a\n  [query coverage truncated]"},
        RenderCase{"floating_window_id", R"({"windowId":5.0,"elements":[]})", ""},
        RenderCase{"index_without_id", R"({"elements":[{"elementIndex":7,"description":"x"},{"id":"a","description":"y"}]})",
                   "x\n0 y"},
        RenderCase{"children_truncated_without_children", R"({"elements":[{"id":"a","description":"row","childrenTruncated":true}]})",
                   "0 row\n  [children truncated]"},
        RenderCase{"scroll_and_related_windows",
                   R"({"elements":[],"scrollRegions":[{"id":"r","description":"list"}],"relatedWindows":[{"windowId":9,"nextStep":"read it"},{"windowId":"x"}]})",
                   "Scroll regions (not scanned):\n  0 list\nWindow 9 \u00B7 separate AX window (not read)\n  read it"},
        RenderCase{"failure_sorted", R"({"error":"x","decisionRequired":true})", R"({"decisionRequired":true,"error":"x"})"},
        RenderCase{"slash_unescaped", R"({"path":"/tmp/a"})", R"({"path":"/tmp/a"})"},
        RenderCase{"scalar_true", "true", "true"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(NativeResultRenderingTest, NonFiniteNumberRendersAsEncodingFailure) {
  EXPECT_EQ(ComputerProgramNativeResult::renderText(foundation::JsonObject{{"a", std::numeric_limits<double>::infinity()}}),
            "resultEncodingFailed");
}

TEST(NativeResultFailureTest, FailureAndRefusalHaveTheirFixedShapes) {
  const auto failure = ComputerProgramNativeResult::failure("invalidAppIdentity");
  EXPECT_EQ(failure.value, parsedResultValue(R"({"error":"invalidAppIdentity","decisionRequired":true})"));
  EXPECT_FALSE(failure.success);
  EXPECT_TRUE(failure.windowBinding.isNull());
  const auto refusal = ComputerProgramNativeResult::selfApplicationUnsupported();
  EXPECT_EQ(*refusal.value.findString("error"), "selfApplicationUnsupported");
  EXPECT_EQ(*refusal.value.find("actionPerformed"), foundation::Json(false));
  EXPECT_EQ(refusal.value.ifObject()->size(), 4U);
}

struct SubmittedInputCase {
  const char* name;
  bool isAction;
  bool success;
  const char* value;
  bool mayHaveSubmitted;
};

class MayHaveSubmittedInputTest : public ::testing::TestWithParam<SubmittedInputCase> {};

TEST_P(MayHaveSubmittedInputTest, TellsWhetherTheTargetMayHaveChanged) {
  ComputerProgramNativeResult result;
  result.isAction = GetParam().isAction;
  result.success = GetParam().success;
  result.value = parsedResultValue(GetParam().value);
  EXPECT_EQ(ComputerProgramNativeResult::mayHaveSubmittedInput(result), GetParam().mayHaveSubmitted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MayHaveSubmittedInputTest,
    ::testing::Values(
        SubmittedInputCase{"read", false, true, "{}", false},
        SubmittedInputCase{"successful_action", true, true, "{}", true},
        SubmittedInputCase{"proven_nothing_sent", true, false,
                           R"({"status":"failed","eventsSubmitted":0,"focusClickSubmitted":false})", false},
        SubmittedInputCase{"mutations_zero", true, false,
                           R"({"status":"failed","eventsSubmitted":0,"preparationMutationsSubmitted":0,"focusClickSubmitted":false})", false},
        SubmittedInputCase{"mutations_sent", true, false,
                           R"({"status":"failed","eventsSubmitted":0,"preparationMutationsSubmitted":1,"focusClickSubmitted":false})", true},
        SubmittedInputCase{"foreground", true, false,
                           R"({"status":"failed","delivery":"foreground","eventsSubmitted":0,"focusClickSubmitted":false})", true},
        SubmittedInputCase{"no_focus_click_member", true, false, R"({"status":"failed","eventsSubmitted":0})", true},
        SubmittedInputCase{"outcome_unknown", true, false,
                           R"({"status":"outcomeUnknown","eventsSubmitted":0,"focusClickSubmitted":false})", true},
        SubmittedInputCase{"array_value", true, false, "[]", true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace wayfern

namespace wayfern {
namespace {

TEST(NativeResultChangeSummaryTest, NamesAnAddedElementWithItsOutlineLine) {
  const auto previous = parsedResultValue(R"({"windowId":42,"elements":[{"id":"a","elementIndex":0,"description":"window Editor"}]})");
  const auto current = parsedResultValue(
      R"({"windowId":42,"elements":[{"id":"a","elementIndex":0,"description":"window Editor","children":[{"id":"b","elementIndex":1,"description":"button Save"}]}]})");
  const auto summary = ComputerProgramNativeResult::accessibilityChangeSummary(previous, current, 42);
  ASSERT_TRUE(summary);
  EXPECT_NE(summary->find("1 button Save"), std::string::npos) << *summary;
}

}  // namespace
}  // namespace wayfern
