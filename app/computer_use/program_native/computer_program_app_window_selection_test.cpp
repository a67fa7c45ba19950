#include "app/computer_use/program_native/computer_program_app_window_selection.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/program_native/testing/native_router_fixture.hpp"
#include "app/computer_use/program_native/testing/native_router_observation.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {
namespace {

class AppWindowSelectionTest : public ::testing::Test {
 protected:
  AppWindowSelectionTest() { world_.applications.running = {{500, "org.example.Editor", "Editor", std::nullopt}}; }
  ComputerProgramNativeResult select() { return world_.dispatch("resolveAppWindow", R"({"bundleIdentifier":"org.example.Editor"})"); }
  testing::NativeRouterWorld world_;
};

TEST_F(AppWindowSelectionTest, FocusedWindowIsThePrimaryWindow) {
  world_.addWindow(12, 500);
  world_.addWindow(13, 500);
  world_.focusWindow(12);
  const auto result = select();
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.value, testing::routerJSON(R"({"windowId":12,"selectionEvidence":"applicationPrimaryWindow","accessibilityPreparation":[]})"));
}

// The window the application holds as its own is its primary window, whichever window of another
// application is active.
TEST(AppWindowSelectionOfTheApplicationsOwnFocusTest, PrefersTheWindowTheApplicationHolds) {
  struct Case {
    const char* name;
    std::function<void(testing::NativeRouterWorld&)> arrange;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"its focused window", [](auto& world) { world.focusWindow(13); },
       R"({"windowId":13,"selectionEvidence":"applicationPrimaryWindow","accessibilityPreparation":[]})"},
      {"the window of its focused element", [](auto& world) {
         const auto field = world.accessibility.addElement(500, "AXTextField");
         world.accessibility.setWindowNumber(field, 12);
         world.accessibility.setAttribute(world.applicationElements.at(500), "AXFocusedUIElement",
                                          platform::AccessibilityValue::element(field));
       },
       R"({"windowId":12,"selectionEvidence":"applicationPrimaryWindow","accessibilityPreparation":[]})"},
      {"its main window, past a focused element of another process", [](auto& world) {
         world.accessibility.setAttribute(world.applicationElements.at(500), "AXFocusedUIElement",
                                          platform::AccessibilityValue::element(world.windowElements.at(30)));
         world.accessibility.setAttribute(world.applicationElements.at(500), "AXMainWindow",
                                          platform::AccessibilityValue::element(world.windowElements.at(13)));
       },
       R"({"windowId":13,"selectionEvidence":"applicationPrimaryWindow","accessibilityPreparation":[]})"},
      {"the last window it lists", [](auto& world) {
         world.accessibility.setAttribute(world.applicationElements.at(500), "AXWindows",
                                          platform::AccessibilityValue::elements({world.windowElements.at(12),
                                                                                  world.windowElements.at(13)}));
       },
       R"({"windowId":13,"selectionEvidence":"applicationPrimaryWindow","accessibilityPreparation":[]})"},
      {"a list of its windows that cannot be read", [](auto& world) {
         world.accessibility.setAttributeError(world.applicationElements.at(500), "AXWindows",
                                               platform::AccessibilityError::cannotComplete);
       },
       R"({"error":"appWindowSelectionRequired","bundleIdentifier":"org.example.Editor","decisionRequired":true,)"
       R"("focusObservationFailures":[{"processId":500,"error":"readFailed: windows cannotComplete"}]})"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testing::NativeRouterWorld world;
    world.applications.running = {{500, "org.example.Editor", "Editor", std::nullopt}};
    world.addWindow(12, 500);
    world.addWindow(13, 500);
    world.addWindow(30, 700);
    ASSERT_EQ(world.desktop.activateWindow(30), 0);
    testCase.arrange(world);
    auto result = world.dispatch("resolveAppWindow", R"({"bundleIdentifier":"org.example.Editor"})");
    // The candidate listing is told by the other cases.
    if (auto* value = result.value.ifObject()) value->erase("windows");
    EXPECT_EQ(result.value, testing::routerJSON(testCase.expected)) << ComputerProgramNativeResult::renderText(result.value);
  }
}

TEST_F(AppWindowSelectionTest, TwoWindowsWithoutFocusLeaveTheChoiceToTheModel) {
  world_.addWindow(12, 500);
  world_.addWindow(13, 500);
  const auto result = select();
  EXPECT_FALSE(result.success);
  EXPECT_EQ(*result.value.findString("error"), "appWindowSelectionRequired");
  EXPECT_EQ(result.value.find("windows")->find("windows")->ifArray()->size(), 2U);
}

TEST_F(AppWindowSelectionTest, OneWindowIsTheOnlyStandardWindow) {
  world_.addWindow(12, 500);
  EXPECT_EQ(*select().value.findString("selectionEvidence"), "onlyStandardWindow");
}

// A GTK 3 dialog whose combo box's list is open, the focus unreadable: its popup and GTK's invisible
// window off the screen are no windows of the application, so the dialog is its only one.
TEST_F(AppWindowSelectionTest, PopupsAndTooltipsAreNoCandidates) {
  world_.addWindow(12, 500, {760, 240, 482, 385});
  world_.desktop.addWindow(platform::SimulatedWindow{
      .windowID = 40, .ownerProcessID = 500, .bounds = {868, 298, 88, 95}, .layer = platform::kPopUpMenuWindowLevel});
  world_.desktop.addWindow(platform::SimulatedWindow{
      .windowID = 41, .ownerProcessID = 500, .bounds = {-100, -100, 10, 10}, .layer = platform::kPopUpMenuWindowLevel});
  world_.desktop.addWindow(platform::SimulatedWindow{
      .windowID = 42, .ownerProcessID = 500, .bounds = {800, 200, 120, 24}, .layer = platform::kHelpWindowLevel});
  world_.accessibility.setAttributeError(world_.applicationElements.at(500), "AXWindows",
                                         platform::AccessibilityError::cannotComplete);
  const auto result = select();
  EXPECT_TRUE(result.success) << ComputerProgramNativeResult::renderText(result.value);
  EXPECT_EQ(*result.value.find("windowId"), foundation::Json(12));
  EXPECT_EQ(*result.value.findString("selectionEvidence"), "onlyStandardWindow");
}

TEST_F(AppWindowSelectionTest, ThreeHundredWindowsAreCutToTwoHundredFiftySix) {
  for (std::uint32_t window = 1; window <= 300; ++window) world_.addWindow(1000 + window, 500);
  const auto result = select();
  const auto& listing = *result.value.find("windows");
  EXPECT_EQ(listing.find("windows")->ifArray()->size(), 256U);
  EXPECT_EQ(*listing.find("truncated"), foundation::Json(true));
}

TEST_F(AppWindowSelectionTest, WaitsForAWindowThatOpensLate) {
  const auto start = world_.clock.now();
  auto selecting = world_.router().dispatchNativeCall("resolveAppWindow", testing::routerJSON(R"({"bundleIdentifier":"org.example.Editor"})"),
                                                      nullptr, {ComputerToolCallScope::debug()});
  auto result = boost::asio::co_spawn(world_.io, std::move(selecting), boost::asio::use_future);
  for (int step = 0; step < 10000 && result.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++step) {
    world_.io.restart();
    world_.io.poll();
    if (world_.clock.now() - start >= std::chrono::milliseconds(1200) && !world_.desktop.window(12)) world_.addWindow(12, 500);
    if (world_.clock.pendingSleeperCount() > 0) {
      world_.clock.advance(std::chrono::milliseconds(100), [&] { world_.io.poll(); });
    } else {
      world_.io.run_one_for(std::chrono::milliseconds(5));
    }
  }
  ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(result.get().success);
  EXPECT_LT(world_.clock.now() - start, std::chrono::milliseconds(1500));
}

TEST_F(AppWindowSelectionTest, NoWindowWithinThreeSecondsIsUnavailable) {
  const auto start = world_.clock.now();
  EXPECT_EQ(select().value, testing::routerJSON(R"({"error":"appWindowUnavailable","bundleIdentifier":"org.example.Editor","decisionRequired":true})"));
  EXPECT_GE(world_.clock.now() - start, std::chrono::seconds(3));
}

// Switching the application's accessibility on while its window is chosen makes the first observation of
// that window wait for the application to react; finding it on already asks for no wait.
TEST(AppWindowSelectionPreparationTest, AnObservationAfterASelectionThatSwitchedAccessibilityOnWaitsForTheTarget) {
  const struct {
    const char* name;
    bool alreadyOn;
    bool settled;
  } cases[] = {{"switched on by the selection", false, true}, {"already on", true, false}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testing::NativeRouterWorld world;
    testing::NativeRouterObservation observation(world);
    testing::TargetProcess target;
    const auto windowTarget = observation.addTargetWindow(target, 12, testCase.alreadyOn);
    world.applications.running = {{target.processID(), "org.example.Editor", "Editor", std::nullopt}};
    ComputerProgramNativeResult observed;
    observed.success = true;
    observed.value = testing::routerJSON(R"({"windowId":12})");
    world.services.observations = {observed};

    const auto selected = world.dispatch("resolveAppWindow", R"({"bundleIdentifier":"org.example.Editor"})");
    ASSERT_TRUE(selected.success) << ComputerProgramNativeResult::renderText(selected.value);
    const auto inspected = world.dispatch("inspect", R"({"windowId":12})", windowTarget);

    ASSERT_TRUE(inspected.success) << ComputerProgramNativeResult::renderText(inspected.value);
    const auto* settle = inspected.value.find("observationSettle");
    EXPECT_EQ(settle != nullptr, testCase.settled) << ComputerProgramNativeResult::renderText(inspected.value);
    if (settle != nullptr) {
      EXPECT_EQ(*settle->findString("status"), "quiet");
    }
  }
}

}  // namespace
}  // namespace wayfern
