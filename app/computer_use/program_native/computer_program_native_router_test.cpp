#include "app/computer_use/program_native/computer_program_native_router.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/program_native/testing/native_router_fixture.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

using testing::routerJSON;

class NativeRouterTest : public ::testing::Test {
 protected:
  NativeRouterTest() {
    world_.addWindow(5, 500);
    world_.addWindow(9, testing::kRouterOwnProcessID);
  }
  testing::NativeRouterWorld world_;
};

struct RoutingCase {
  const char* name;
  const char* method;
  const char* arguments;
  const char* value;
};

class NativeRoutingTableTest : public NativeRouterTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(NativeRoutingTableTest, AnswersTheMethod) {
  const auto result = world_.dispatch(GetParam().method, GetParam().arguments);
  EXPECT_EQ(result.value, routerJSON(GetParam().value)) << ComputerProgramNativeResult::renderText(result.value);
}

constexpr const char* kSelfRefusal =
    R"({"error":"selfApplicationUnsupported","message":"Computer tools cannot read or operate Corvane Talvo itself. Ask the user to perform this step manually; do not retry through another Computer input or observation method.","actionPerformed":false,"decisionRequired":true})";
constexpr const char* kSelfRefusalWindow9 =
    R"({"error":"selfApplicationUnsupported","message":"Computer tools cannot read or operate Corvane Talvo itself. Ask the user to perform this step manually; do not retry through another Computer input or observation method.","actionPerformed":false,"decisionRequired":true,"windowId":9})";

INSTANTIATE_TEST_SUITE_P(
    Cases, NativeRoutingTableTest,
    ::testing::Values(
        RoutingCase{"geometry", "getWindowGeometry", R"({"windowId":5})", R"({"width":300.0,"height":200.0})"},
        RoutingCase{"geometry_of_own_window_runs", "getWindowGeometry", R"({"windowId":9})", R"({"width":300.0,"height":200.0})"},
        RoutingCase{"geometry_extra_member", "getWindowGeometry", R"({"windowId":5,"queries":[]})",
                    R"({"error":"invalidWindowGeometryArguments","decisionRequired":true})"},
        RoutingCase{"geometry_window_zero", "getWindowGeometry", R"({"windowId":0})",
                    R"({"error":"invalidWindowGeometryArguments","decisionRequired":true})"},
        RoutingCase{"geometry_window_too_large", "getWindowGeometry", R"({"windowId":4294967296})",
                    R"({"error":"invalidWindowGeometryArguments","decisionRequired":true})"},
        RoutingCase{"geometry_fraction", "getWindowGeometry", R"({"windowId":5.0})",
                    R"({"error":"invalidWindowGeometryArguments","decisionRequired":true})"},
        RoutingCase{"geometry_closed_window", "getWindowGeometry", R"({"windowId":77})",
                    R"({"error":"windowGeometryUnavailable","cause":"windowUnavailable","decisionRequired":true})"},
        RoutingCase{"unknown_case", "Inspect", R"({"windowId":5})", R"({"error":"unknownComputerMethod","decisionRequired":true})"},
        RoutingCase{"own_bundle", "describeImages", R"({"images":[],"bundleIdentifier":"ai.corvane.talvo"})", kSelfRefusal},
        RoutingCase{"own_process", "describeImages", R"({"images":[],"processId":100})", kSelfRefusal},
        RoutingCase{"own_window", "inspect", R"({"windowId":9})", kSelfRefusalWindow9},
        RoutingCase{"own_bundle_listing_runs", "listWindows", R"({"bundleIdentifier":"ai.corvane.talvo"})",
                    R"({"error":"unavailable","decisionRequired":true})"},
        RoutingCase{"describe_extra_member", "describe", R"({"windowId":5,"prompt":"p","emit":false})",
                    R"({"error":"invalidDescribeArguments","decisionRequired":true})"},
        RoutingCase{"describe_without_prompt", "describe", R"({"windowId":5})",
                    R"({"error":"invalidDescribeArguments","decisionRequired":true})"},
        RoutingCase{"capture_unavailable", "captureScreenshot", R"({"windowId":5})",
                    R"({"error":"unavailable","decisionRequired":true})"},
        RoutingCase{"resolve_blank_identity", "resolveApplication", R"({"identity":" \n\t"})",
                    R"({"error":"invalidAppIdentity","decisionRequired":true})"},
        RoutingCase{"resolve_extra_member", "resolveApplication", R"({"identity":"x","emit":false})",
                    R"({"error":"invalidAppIdentity","decisionRequired":true})"},
        RoutingCase{"app_window_empty_identifier", "resolveAppWindow", R"({"bundleIdentifier":""})",
                    R"({"error":"invalidAppIdentity","decisionRequired":true})"},
        RoutingCase{"app_window_own_application", "resolveAppWindow", R"({"bundleIdentifier":"ai.corvane.talvo"})", kSelfRefusal},
        RoutingCase{"scroll_pages_half_then_alias", "scrollElement",
                    R"({"windowId":5,"elementId":"e1","direction":"down","pages":0.5})",
                    R"({"error":"unavailable","decisionRequired":true})"},
        RoutingCase{"scroll_pages_zero", "scrollElement", R"({"windowId":5,"elementId":"e1","direction":"down","pages":0})",
                    R"({"error":"invalidScrollPages","decisionRequired":true})"},
        RoutingCase{"scroll_pages_33", "scrollElement", R"({"windowId":5,"elementId":"e1","direction":"down","pages":33})",
                    R"({"error":"invalidScrollPages","decisionRequired":true})"},
        RoutingCase{"scroll_pages_text", "scrollElement", R"({"windowId":5,"elementId":"e1","direction":"down","pages":"2"})",
                    R"({"error":"invalidElementScrollArguments","decisionRequired":true})"},
        RoutingCase{"scroll_extra_member", "scrollElement",
                    R"({"windowId":5,"elementId":"e1","direction":"down","pages":1,"delivery":"backgroundOnly"})",
                    R"({"error":"invalidElementScrollArguments","decisionRequired":true})"},
        RoutingCase{"scroll_direction", "scrollElement", R"({"windowId":5,"elementId":"e1","direction":"sideways","pages":1})",
                    R"({"error":"invalidElementScrollArguments","decisionRequired":true})"},
        RoutingCase{"click_without_alias", "clickElement", R"({"windowId":5,"button":"left","count":1})",
                    R"({"error":"invalidElementClickArguments","decisionRequired":true})"},
        RoutingCase{"click_extra_member", "clickElement", R"({"windowId":5,"elementId":"e1","x":1})",
                    R"({"error":"invalidElementClickArguments","decisionRequired":true})"},
        RoutingCase{"pointer_without_executor", "pointer",
                    R"({"windowId":5,"actions":[{"operation":"click","point":{"x":1,"y":1}}]})",
                    R"({"error":"unavailable","decisionRequired":true})"},
        RoutingCase{"emit_image_bad_base64", "emitImage", R"({"base64":"!!"})",
                    R"({"error":"invalidImageBytes","decisionRequired":true})"},
        RoutingCase{"read_image_relative", "readImage", R"({"path":"a.png"})",
                    R"({"error":"invalidImagePath","decisionRequired":true})"},
        RoutingCase{"read_image_directory", "readImage", R"({"path":"/"})",
                    R"({"error":"imageFileLimitExceeded","decisionRequired":true})"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(NativeRouterTest, PointerDecodingFailureIsNoAction) {
  const auto result = world_.dispatch("pointer", R"({"windowId":5,"actions":[]})");
  EXPECT_FALSE(result.success);
  EXPECT_FALSE(result.isAction);
  EXPECT_NE(*result.value.findString("error"), "unavailable");
}

TEST_F(NativeRouterTest, ClickDecodingFailureIsThePointerDecodersAnswer) {
  const auto result = world_.dispatch("clickElement", R"({"windowId":5,"elementId":"e1","button":"sideways","count":1})");
  EXPECT_FALSE(result.success);
  EXPECT_FALSE(result.isAction);
  ASSERT_NE(result.value.findString("error"), nullptr);
  EXPECT_NE(*result.value.findString("error"), "invalidElementClickArguments");
}

// Takes every request; what the window does with it stays unknown.
class AcceptingPointer final : public MacOSComputerPointerExecutor {
 public:
  std::expected<void, ComputerPointerFailure> execute(const ComputerPointerRequest&, const std::stop_token&) const override {
    return {};
  }
};

struct PointerReceiptCase {
  const char* name;
  const char* arguments;
  const char* receipt;
  bool requiresAttention;
};

class PointerReceiptTest : public NativeRouterTest, public ::testing::WithParamInterface<PointerReceiptCase> {};

TEST_P(PointerReceiptTest, SaysWhenADragsEffectIsUnverified) {
  const AcceptingPointer pointer;
  world_.router().parts().pointer = &pointer;
  const auto result = world_.dispatch("pointer", GetParam().arguments);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.value, routerJSON(GetParam().receipt)) << ComputerProgramNativeResult::renderText(result.value);
  EXPECT_EQ(result.requiresAttention, GetParam().requiresAttention);
}

constexpr const char* kUnverifiedDragReceipt =
    R"({"delivery":"background","inputEventDelivery":"posted","dragEffect":"unverified","decisionRequired":true,"actionReplayAuthorized":false,"message":"Background drag events were posted, but the target application's drag acceptance is not acknowledged. Some native controls and file drags require foreground input. Inspect the target effect before deciding whether to use foreground delivery. No delivery switch or replay was performed."})";

INSTANTIATE_TEST_SUITE_P(
    Cases, PointerReceiptTest,
    ::testing::Values(
        PointerReceiptCase{"background_drag",
                           R"({"windowId":5,"delivery":"backgroundOnly","actions":[{"operation":"drag","from":{"x":1,"y":1},"to":{"x":9,"y":9},"durationMs":0}]})",
                           kUnverifiedDragReceipt, true},
        PointerReceiptCase{"default_delivery_drag_after_a_move",
                           R"({"windowId":5,"actions":[{"operation":"move","point":{"x":1,"y":1}},{"operation":"drag","from":{"x":1,"y":1},"to":{"x":9,"y":9},"durationMs":0}]})",
                           kUnverifiedDragReceipt, true},
        PointerReceiptCase{"foreground_drag",
                           R"({"windowId":5,"delivery":"foregroundOnly","actions":[{"operation":"drag","from":{"x":1,"y":1},"to":{"x":9,"y":9},"durationMs":0}]})",
                           R"({"delivery":"foreground","inputEventDelivery":"posted"})", false},
        PointerReceiptCase{"background_click",
                           R"({"windowId":5,"delivery":"backgroundOnly","actions":[{"operation":"click","point":{"x":1,"y":1}}]})",
                           R"({"delivery":"background","inputEventDelivery":"posted"})", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct RegionReadCase {
  const char* arguments;
  bool isAction;
};

class RegionReadActionTest : public ::testing::TestWithParam<RegionReadCase> {};

TEST_P(RegionReadActionTest, CountsAsActionUnlessItCannotScroll) {
  EXPECT_EQ(computerProgramRegionReadIsAction(routerJSON(GetParam().arguments)), GetParam().isAction) << GetParam().arguments;
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionReadActionTest,
                         ::testing::Values(RegionReadCase{R"({"maxScrolls":0})", false},
                                           RegionReadCase{R"({"maxScrolls":0,"startAt":"e3"})", true},
                                           RegionReadCase{R"({})", true}, RegionReadCase{R"({"maxScreens":1})", false},
                                           RegionReadCase{R"({"maxScreens":1.0})", true},
                                           RegionReadCase{R"({"maxScrolls":0.0})", true}, RegionReadCase{"[]", false}));

TEST(ToolResponseProjectionTest, ProjectsTextJSONAndRefusesOtherShapes) {
  const auto text = [](std::string item) {
    return ComputerToolOutcome(ComputerToolAnswer{
        {ComputerToolContentItem::inputText(std::move(item))}, true});
  };
  const auto scalar = projectComputerProgramToolResponse(text("true"), true);
  EXPECT_EQ(scalar.value, foundation::Json(true));
  EXPECT_TRUE(scalar.success);
  EXPECT_TRUE(scalar.isAction);
  EXPECT_EQ(projectComputerProgramToolResponse(text("not json"), false).value,
            routerJSON(R"({"error":"invalidNativeResult","decisionRequired":true})"));
  EXPECT_EQ(projectComputerProgramToolResponse(ComputerToolAnswer{{}, true}, false).value,
            routerJSON(R"({"error":"invalidNativeResult","decisionRequired":true})"));
  EXPECT_EQ(projectComputerProgramToolResponse(std::unexpected(ComputerToolDispatchFailure::internalFailure), false).value,
            routerJSON(R"({"error":"internalFailure","decisionRequired":true})"));
}

TEST_F(NativeRouterTest, DescribeIsRewrittenToAnImageDescription) {
  world_.services.answers[ComputerProgramServiceOperation::describeImages] =
      ComputerToolAnswer{{ComputerToolContentItem::inputText(R"({"answer":"a form"})")}, true};
  const auto result = world_.dispatch("describe", R"({"windowId":5,"prompt":"what?","computerUse":{"goal":"g"}})");
  EXPECT_EQ(result.value, routerJSON(R"({"answer":"a form"})"));
  ASSERT_EQ(world_.services.performed.size(), 1U);
  EXPECT_EQ(world_.services.performed[0].second,
            routerJSON(R"({"images":[{"windowId":5}],"prompt":"what?","computerUse":{"goal":"g"}})"));
}

TEST_F(NativeRouterTest, AccessibilityStateWrapsTheObservation) {
  auto observed = testing::searchObservation(5, "[]");
  observed.fullAXWindowID = 5;
  world_.services.observations = {observed};
  const auto state = world_.dispatch("getAXState", R"({"windowId":5})");
  EXPECT_TRUE(state.success);
  EXPECT_EQ(state.fullAXWindowID, 5U);
  EXPECT_EQ(*state.value.find("decisionRequired"), foundation::Json(false));
  ASSERT_EQ(state.content.size(), 1U);
  EXPECT_EQ(state.content[0].value(), "Window 5 \u00B7 AX\nQuery \"Done\":\n  [no matches in observed coverage]");

  world_.services.observations = {ComputerProgramNativeResult::failure("windowUnavailable")};
  const auto failed = world_.dispatch("getAXState", R"({"windowId":5})");
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(*failed.value.findString("error"), "windowUnavailable");
  EXPECT_EQ(*failed.value.findString("failedChannel"), "accessibility");
}

TEST_F(NativeRouterTest, TwoChannelObservationFailsOnlyOnItsDecidingChannel) {
  world_.services.observations = {testing::searchObservation(5, "[]")};
  const auto both = world_.dispatch("getAXStateAndScreenshot", R"({"windowId":5})");
  EXPECT_TRUE(both.success);
  EXPECT_EQ(*both.value.find("screenshot"), routerJSON(R"({"error":"unavailable","decisionRequired":true})"));
  EXPECT_EQ(both.content.size(), 2U);
  const auto screenshot = world_.dispatch("getScreenshot", R"({"windowId":5})");
  EXPECT_FALSE(screenshot.success);
  EXPECT_EQ(*screenshot.value.findString("failedChannel"), "screenshot");
  EXPECT_EQ(*screenshot.value.findString("error"), "unavailable");
}

TEST_F(NativeRouterTest, CapturesRecogniseTextOnlyForOCRAndTakeTheWindowAlone) {
  world_.services.observations = {testing::searchObservation(5, "[]")};
  world_.dispatch("captureScreenshot", R"({"windowId":5})");
  world_.dispatch("ocr", R"({"windowId":5})");
  world_.dispatch("getScreenshot", R"({"windowId":5,"queries":[{"query":"Done"}]})");
  const std::vector<std::pair<foundation::Json, bool>> expected{{routerJSON(R"({"windowId":5})"), false},
                                                              {routerJSON(R"({"windowId":5})"), true},
                                                              {routerJSON(R"({"windowId":5})"), false}};
  EXPECT_EQ(world_.services.captures, expected);
  EXPECT_EQ(world_.services.observedArguments.back(), routerJSON(R"({"windowId":5,"queries":[{"query":"Done"}]})"));
}

}  // namespace
}  // namespace wayfern

namespace wayfern {
namespace {

std::string nativeRequestPNG() {
  const auto bigEndian = [](std::uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
  };
  return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + "IHDR" + bigEndian(2) + bigEndian(2) + std::string(5, '\0');
}

TEST(NativeRequestHandlingTest, TakesTheRequestWithItsExecutionsImageFlagAndBudget) {
  testing::NativeRouterWorld world;
  const auto budget = std::make_shared<ComputerProgramImageOutputBudget>();
  const auto request = [&](bool emit) {
    return foundation::Json(foundation::JsonObject{{"method", "emitImage"},
                                          {"arguments", foundation::JsonObject{{"base64", foundation::base64Encode(nativeRequestPNG())}}},
                                          {"windowTarget", nullptr},
                                          {"emit", emit}});
  };
  const auto shown = world.run(world.router().handle(request(true), {ComputerToolCallScope::debug(), budget, nullptr}));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->content.size(), 2U);
  const auto hidden = world.run(world.router().handle(request(false), {ComputerToolCallScope::debug(), budget, nullptr}));
  ASSERT_TRUE(hidden);
  EXPECT_TRUE(hidden->content.empty());
  EXPECT_EQ(hidden->imageData, nativeRequestPNG());
  const auto unbudgeted = world.run(world.router().handle(request(true), {ComputerToolCallScope::debug(), nullptr, nullptr}));
  EXPECT_EQ(*unbudgeted->value.findString("error"), "imageOutputBudgetExceeded");
  const auto malformed = world.run(world.router().handle(routerJSON(R"({"arguments":{}})"), {ComputerToolCallScope::debug(), budget, nullptr}));
  EXPECT_FALSE(malformed);
}

}  // namespace
}  // namespace wayfern
