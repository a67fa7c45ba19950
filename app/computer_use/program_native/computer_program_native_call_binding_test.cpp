#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/computer_use/program_native/testing/native_router_fixture.hpp"
#include "app/computer_use/program_native/testing/native_router_observation.hpp"

namespace wayfern {
namespace {

using testing::routerJSON;

class NativeCallBindingTest : public ::testing::Test {
 protected:
  NativeCallBindingTest() { furnish(world_); }
  // The editor's two windows and one of this application's own.
  static void furnish(testing::NativeRouterWorld& world) {
    world.addWindow(12, 500);
    world.addWindow(13, 500);
    world.addWindow(9, testing::kRouterOwnProcessID);
    world.applications.running = {{500, "org.example.Editor", "Editor", std::nullopt}};
  }
  static std::string windowTargetIn(testing::NativeRouterWorld& world, std::uint32_t windowID, const std::string& extra = "") {
    return "{\"windowId\":" + std::to_string(windowID) + ",\"binding\":" + foundation::writeJson(world.bindingOf(windowID, 500)).value() +
           extra + "}";
  }
  static std::string applicationTargetIn(testing::NativeRouterWorld& world, std::uint32_t windowID, const std::string& extra = "") {
    return windowTargetIn(world, windowID, ",\"application\":true,\"applicationBundleIdentifier\":\"org.example.Editor\"" + extra);
  }
  std::string windowTarget(std::uint32_t windowID, const std::string& extra = "") { return windowTargetIn(world_, windowID, extra); }
  std::string applicationTarget(std::uint32_t windowID, const std::string& extra = "") {
    return applicationTargetIn(world_, windowID, extra);
  }
  std::string errorOf(const ComputerProgramNativeResult& result) {
    const auto* error = result.value.findString("error");
    return error != nullptr ? *error : std::string("<none>");
  }
  testing::NativeRouterWorld world_;
};

struct HandleValidationCase {
  const char* name;
  const char* arguments;
  const char* windowTarget;
  const char* error;
};

class HandleValidationTest : public NativeCallBindingTest, public ::testing::WithParamInterface<HandleValidationCase> {};

TEST_P(HandleValidationTest, RefusesMalformedHandles) {
  EXPECT_EQ(errorOf(world_.dispatch("getWindowGeometry", GetParam().arguments, GetParam().windowTarget)), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandleValidationTest,
    ::testing::Values(
        HandleValidationCase{"empty_target", R"({"windowId":12})", "{}", "invalidWindowHandleBinding"},
        HandleValidationCase{"array_target", R"({"windowId":12})", "[]", "invalidWindowHandleBinding"},
        HandleValidationCase{"no_binding_member", R"({"windowId":12})", R"({"windowId":12})", "invalidWindowHandleBinding"},
        HandleValidationCase{"window_zero", R"({"windowId":0})", R"({"windowId":0,"binding":null})", "invalidWindowHandleBinding"},
        HandleValidationCase{"window_too_large", R"({"windowId":4294967296})", R"({"windowId":4294967296,"binding":null})",
                             "invalidWindowHandleBinding"},
        HandleValidationCase{"arguments_other_window", R"({"windowId":13})", R"({"windowId":12,"binding":null})",
                             "invalidWindowHandleBinding"},
        HandleValidationCase{"unknown_member", R"({"windowId":12})", R"({"windowId":12,"binding":null,"x":1})",
                             "invalidWindowHandleBinding"},
        HandleValidationCase{"application_false", R"({"windowId":12})", R"({"windowId":12,"binding":null,"application":false})",
                             "invalidApplicationHandleBinding"},
        HandleValidationCase{"observed_false", R"({"windowId":12})",
                             R"({"windowId":12,"binding":null,"requiresObservedWindow":false})", "invalidObservedWindowBinding"},
        HandleValidationCase{"application_without_bundle", R"({"windowId":12})",
                             R"({"windowId":12,"binding":null,"application":true})", "invalidApplicationHandleBinding"},
        HandleValidationCase{"window_with_bundle", R"({"windowId":12})",
                             R"({"windowId":12,"binding":null,"applicationBundleIdentifier":"org.example.Editor"})",
                             "invalidApplicationHandleBinding"},
        HandleValidationCase{"undecodable_binding", R"({"windowId":12})", R"({"windowId":12,"binding":{"windowId":12}})",
                             "invalidWindowHandleBinding"},
        HandleValidationCase{"closed_window", R"({"windowId":77})", R"({"windowId":77,"binding":null})",
                             "windowIdentityUnavailable"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(NativeCallBindingTest, UnboundHandleBindsAndCarriesItsBinding) {
  const auto result = world_.dispatch("getWindowGeometry", R"({"windowId":12})", R"({"windowId":12,"binding":null})");
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.windowBinding, world_.bindingOf(12, 500));
  EXPECT_EQ(result.applicationInstructions,
            routerJSON(R"({"bundleIdentifier":"org.example.Editor","appSpecificInstructions":"Save with Control+S."})"));
  const auto unbound = world_.dispatch("getWindowGeometry", R"({"windowId":12})");
  EXPECT_TRUE(unbound.windowBinding.isNull());
}

TEST_F(NativeCallBindingTest, ClosedWindowNamesItsCause) {
  world_.desktop.closeWindow(12);
  const auto result = world_.dispatch("getWindowGeometry", R"({"windowId":12})", windowTarget(12));
  EXPECT_EQ(result.value, routerJSON(R"({"error":"windowIdentityUnavailable","windowId":12,"cause":"windowUnavailable","decisionRequired":true})"));
}

TEST_F(NativeCallBindingTest, RestartedOwnerUnderTheSamePidChangesTheIdentity) {
  const auto target = windowTarget(12);
  world_.restartProcess(500);
  EXPECT_EQ(errorOf(world_.dispatch("getWindowGeometry", R"({"windowId":12})", target)), "windowIdentityChanged");
}

TEST_F(NativeCallBindingTest, OwnWindowsAllowOnlyListingsAndGeometry) {
  const auto ownTarget = std::string(R"({"windowId":9,"binding":null})");
  const auto inspect = world_.dispatch("inspect", R"({"windowId":9})", ownTarget);
  EXPECT_EQ(errorOf(inspect), "selfApplicationUnsupported");
  EXPECT_EQ(*inspect.value.find("windowId"), foundation::Json(9));
  const auto listing = world_.dispatch("listWindows", R"({"windowId":9})", ownTarget);
  EXPECT_EQ(errorOf(listing), "unavailable");  // routed: the listing executor is not built
  EXPECT_FALSE(listing.windowBinding.isNull());
}

TEST_F(NativeCallBindingTest, ApplicationHandleFollowsTheFocusedWindow) {
  world_.focusWindow(13);
  const auto moved = world_.dispatch("getWindowGeometry", R"({"windowId":12})", applicationTarget(12));
  EXPECT_TRUE(moved.success) << ComputerProgramNativeResult::renderText(moved.value);
  EXPECT_EQ(moved.windowBinding, world_.bindingOf(13, 500));
  const auto refused = world_.dispatch("getWindowGeometry", R"({"windowId":12})",
                                       applicationTarget(12, ",\"requiresObservedWindow\":true"));
  EXPECT_EQ(errorOf(refused), "elementObservationWindowChanged");
  EXPECT_EQ(refused.windowBinding, world_.bindingOf(13, 500));
}

TEST_F(NativeCallBindingTest, ApplicationWithoutFocusedWindowIsUnavailable) {
  EXPECT_EQ(errorOf(world_.dispatch("getWindowGeometry", R"({"windowId":12})", applicationTarget(12))), "appWindowUnavailable");
}

// Whichever window of another application is active (the conversation window when a turn starts), an
// application handle goes to the window its application holds as its own.
TEST_F(NativeCallBindingTest, ApplicationHandleFollowsItsApplicationsOwnFocusWhileAnotherIsActive) {
  struct Case {
    const char* name;
    std::function<void(testing::NativeRouterWorld&)> arrange;
    std::optional<std::uint32_t> boundWindow;  // none: refused with `error`
    const char* error = "";
  };
  const std::vector<Case> cases = {
      {"its focused window", [](auto& world) { world.focusWindow(13); }, 13},
      {"the handle's own window, still focused", [](auto& world) { world.focusWindow(12); }, 12},
      {"no window it holds", [](auto&) {}, std::nullopt, "appWindowUnavailable"},
      {"its focus cannot be read", [](auto& world) {
         world.focusWindow(13);
         world.accessibility.setTrusted(false);
       },
       std::nullopt, "applicationPrimaryWindowUnavailable"},
      {"its focused window has no number", [](auto& world) {
         world.focusWindow(13);
         world.accessibility.failNextCalls(platform::SimulatedAccessibilityCall::windowNumber,
                                           platform::AccessibilityError::cannotComplete);
       },
       std::nullopt, "applicationPrimaryWindowUnavailable"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testing::NativeRouterWorld world;
    furnish(world);
    world.addWindow(30, 700);
    ASSERT_EQ(world.desktop.activateWindow(30), 0);
    testCase.arrange(world);
    const auto result = world.dispatch("getWindowGeometry", R"({"windowId":12})", applicationTargetIn(world, 12));
    if (testCase.boundWindow) {
      EXPECT_TRUE(result.success) << ComputerProgramNativeResult::renderText(result.value);
      EXPECT_EQ(result.windowBinding, world.bindingOf(*testCase.boundWindow, 500))
          << ComputerProgramNativeResult::renderText(result.windowBinding);
    } else {
      EXPECT_EQ(errorOf(result), testCase.error);
    }
  }
}

TEST_F(NativeCallBindingTest, QuitApplicationIsResolvedAgain) {
  const auto target = applicationTarget(12, ",\"requiresObservedWindow\":true");
  world_.endProcess(500);
  world_.applications.running.clear();
  world_.applications.installed = {{"org.example.Editor", "/usr/share/applications/org.example.Editor.desktop", "Editor"}};
  world_.applications.launchAnswer = ComputerProgramRunningApplication{600, "org.example.Editor", "Editor", std::nullopt};
  world_.addWindow(40, 600);
  const auto result = world_.dispatch("getWindowGeometry", R"({"windowId":12})", target);
  EXPECT_EQ(errorOf(result), "elementObservationWindowChanged");
  EXPECT_EQ(result.windowBinding, world_.bindingOf(40, 600));
  EXPECT_EQ(world_.applications.launched, std::vector<std::string>{"org.example.Editor"});
}

TEST_F(NativeCallBindingTest, FailedCallNamesItsTargetApplication) {
  const auto result = world_.dispatch("captureScreenshot", R"({"windowId":12})", windowTarget(12));
  EXPECT_EQ(*result.value.find("targetApplication"),
            routerJSON(R"({"target_app_pid":500,"native_method":"captureScreenshot","target_app_bundle_id":"org.example.Editor","target_app_name":"Editor"})"));
}

// The preparation of a reading call is told beside the call's own value: a value that is an object
// carries it as a member and its content begins with it; any other value carries it nowhere.
TEST(NativeCallPreparationTest, ThePreparationIsToldOnlyBesideAnObjectValue) {
  const struct {
    const char* name;
    const char* value;
    bool told;
  } cases[] = {
      {"an object", R"({"windowId":12,"tree":"window Editor"})", true},
      {"a text", R"("window Editor")", false},
      {"a list", R"(["window Editor"])", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testing::NativeRouterWorld world;
    testing::NativeRouterObservation observation(world);
    testing::TargetProcess target;
    const auto windowTarget = observation.addTargetWindow(target, 12, false);
    ComputerProgramNativeResult observed;
    observed.success = true;
    observed.value = routerJSON(testCase.value);
    observed.content = {ComputerToolContentItem::inputText("window Editor")};
    world.services.observations = {observed};

    const auto result = world.dispatch("inspect", R"({"windowId":12})", windowTarget);

    ASSERT_TRUE(result.success) << ComputerProgramNativeResult::renderText(result.value);
    std::vector<std::string> texts;
    for (const auto& item : result.content) texts.push_back(item.value());
    const bool toldInContent = std::ranges::any_of(texts, [](const std::string& text) { return text.starts_with(R"({"accessibilityPreparation")"); });
    EXPECT_EQ(toldInContent, testCase.told) << ::testing::PrintToString(texts);
    EXPECT_EQ(result.value.find("accessibilityPreparation") != nullptr, testCase.told);
    EXPECT_EQ(texts.back(), "window Editor");
  }
}

class RecordedTargetOperations final : public ComputerTargetOperationReporting {
 public:
  void report(const ComputerTargetOperation& operation) override { operations.push_back(operation); }
  std::vector<ComputerTargetOperation> operations;
};

TEST_F(NativeCallBindingTest, BoundCallsOfARuntimeTurnAreReportedAndDebugCallsAreNot) {
  RecordedTargetOperations reported;
  world_.router().parts().targetOperations = &reported;
  const auto turn = ComputerToolCallScope::runtime(
      AgentRuntimeGeneration{*foundation::Uuid::parse("00000000-0000-0000-0000-000000000001")},
      *ThreadID::initValidatingAppServerValue("thread-1"), *AgentTurnID::initValidatingAppServerValue("turn-1"));
  auto call = world_.router().dispatchNativeCall("captureScreenshot", routerJSON(R"({"windowId":12})"),
                                                 routerJSON(windowTarget(12)), {turn});
  world_.run(std::move(call));
  world_.dispatch("getWindowGeometry", R"({"windowId":12})", windowTarget(12));  // the debug scope
  ASSERT_EQ(reported.operations.size(), 1U);
  const auto& operation = reported.operations[0];
  EXPECT_EQ(operation.threadID.rawValue(), "thread-1");
  EXPECT_EQ(operation.turnID.rawValue(), "turn-1");
  EXPECT_EQ(operation.method, "captureScreenshot");
  EXPECT_FALSE(operation.succeeded);
  EXPECT_EQ(operation.targetProcessID, 500);
  EXPECT_EQ(operation.bundleIdentifier, "org.example.Editor");
  EXPECT_EQ(operation.name, "Editor");
}

}  // namespace
}  // namespace wayfern
