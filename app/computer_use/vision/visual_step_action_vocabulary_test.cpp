#include "app/computer_use/vision/visual_step_action_vocabulary.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/vision/testing/visual_step_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using VocabularyFailure = ComputerVisualStepFailure::Case;

GatewayAction proposedCall(std::string name, const std::string& arguments) {
  return {"call-1", std::move(name), *foundation::readJson(arguments).value().ifObject()};
}

foundation::Json vocabularyJson(const std::string& text) { return foundation::readJson(text).value(); }

// A window of 1000 x 800 points with a dialog (window 2) over its top-left quarter and a window (3)
// 100 points to the right of it.
MacOSComputerVisionAtlas desktopAtlas() {
  return MacOSComputerVisionAtlas::init(
             {testing::visionTestWindow(1, {0, 0, 1000, 800}, 20), testing::visionTestWindow(2, {0, 0, 500, 400}, 20), testing::visionTestWindow(3, {1100, 0, 300, 800}, 20)})
      .value();
}

TEST(VisualStepActionVocabulary, MapsWindowCallsToOperations) {
  struct Row {
    const char* name;
    const char* arguments;
    std::uint32_t windowID;
    ComputerVisualStepNativeTool tool;
    const char* operations;
  };
  using Tool = ComputerVisualStepNativeTool;
  const Row rows[] = {
      {"click", R"({"x": 600, "y": 500, "intent": "press"})", 1, Tool::pointer,
       R"([{"operation": "click", "point": {"x": 600.0, "y": 500.0}}])"},
      {"double_click", R"({"x": 10, "y": 20, "intent": "i"})", 2, Tool::pointer,
       R"([{"operation": "doubleClick", "point": {"x": 10.0, "y": 20.0}}])"},
      {"triple_click", R"({"x": 1200, "y": 5, "intent": "i"})", 3, Tool::pointer,
       R"([{"operation": "repeatClick", "point": {"x": 100.0, "y": 5.0}, "button": "left", "count": 3}])"},
      {"right_click", R"({"x": 600, "y": 10, "intent": "i"})", 1, Tool::pointer,
       R"([{"operation": "rightClick", "point": {"x": 600.0, "y": 10.0}}])"},
      {"middle_click", R"({"x": 600, "y": 10, "intent": "i"})", 1, Tool::pointer,
       R"([{"operation": "middleClick", "point": {"x": 600.0, "y": 10.0}}])"},
      {"move", R"({"x": 600, "y": 10, "intent": "i"})", 1, Tool::pointer,
       R"([{"operation": "move", "point": {"x": 600.0, "y": 10.0}}])"},
      {"drag_and_drop", R"({"start_x": 600, "start_y": 10, "end_x": 700, "end_y": 700, "intent": "i"})", 1,
       Tool::pointer, R"([{"operation": "drag", "from": {"x": 600.0, "y": 10.0}, "to": {"x": 700.0, "y": 700.0},
                          "durationMs": 500}])"},
      {"scroll", R"({"x": 600, "y": 10, "direction": "down", "intent": "i"})", 1, Tool::pointer,
       R"([{"operation": "scroll", "point": {"x": 600.0, "y": 10.0}, "deltaX": 0, "deltaY": 300}])"},
      {"scroll", R"({"x": 600, "y": 10, "direction": "up", "magnitude_in_pixels": 0, "intent": "i"})", 1,
       Tool::pointer, R"([{"operation": "scroll", "point": {"x": 600.0, "y": 10.0}, "deltaX": 0, "deltaY": -1}])"},
      {"scroll", R"({"x": 600, "y": 10, "direction": "left", "magnitude_in_pixels": -5, "intent": "i"})", 1,
       Tool::pointer, R"([{"operation": "scroll", "point": {"x": 600.0, "y": 10.0}, "deltaX": -1, "deltaY": 0}])"},
      // Wheel deltas are 32-bit: a larger magnitude is held at the largest.
      {"scroll", R"({"x": 600, "y": 10, "direction": "right", "magnitude_in_pixels": 3000000000, "intent": "i"})", 1,
       Tool::pointer,
       R"([{"operation": "scroll", "point": {"x": 600.0, "y": 10.0}, "deltaX": 2147483647, "deltaY": 0}])"},
      {"type", R"({"text": "hello", "press_enter": true, "intent": "i"})", 9, Tool::keyboard,
       R"([{"operation": "typeText", "text": "hello"}, {"operation": "pressKey", "key": "return"}])"},
      {"type", R"({"text": "hello", "press_enter": "yes", "intent": "i"})", 9, Tool::keyboard,
       R"([{"operation": "typeText", "text": "hello"}])"},
      {"press_key", R"({"key": "Arrow_Up", "intent": "i"})", 9, Tool::keyboard,
       R"([{"operation": "pressKey", "key": "up"}])"},
      {"press_key", R"({"key": "Escape", "intent": "i"})", 9, Tool::keyboard,
       R"([{"operation": "pressKey", "key": "escape"}])"},
      {"press_key", R"({"key": "Page Down", "intent": "i"})", 9, Tool::keyboard,
       R"([{"operation": "pressKey", "key": "pagedown"}])"},
      {"hotkey", R"({"keys": ["Cmd", "shift", "command", "s"], "intent": "i"})", 9, Tool::keyboard,
       R"([{"operation": "shortcut", "key": "s", "modifiers": ["command", "shift"]}])"},
      {"hotkey", R"({"keys": ["S"], "intent": "i"})", 9, Tool::keyboard, R"([{"operation": "pressKey", "key": "S"}])"},
  };
  const auto atlas = desktopAtlas();
  for (const auto& row : rows) {
    const auto action = windowAction(proposedCall(row.name, row.arguments), atlas, 9);
    ASSERT_TRUE(action) << row.arguments << " " << action.error().code();
    EXPECT_EQ(action->windowID, row.windowID) << row.arguments;
    EXPECT_EQ(action->tool, row.tool) << row.arguments;
    const foundation::Json operations(foundation::JsonArray(action->actions.begin(), action->actions.end()));
    EXPECT_EQ(operations, vocabularyJson(row.operations)) << row.arguments << " gave " << foundation::writeJson(operations).value();
    EXPECT_EQ(action->name, row.name);
    EXPECT_EQ(action->callID, "call-1");
  }
}

TEST(VisualStepActionVocabulary, RefusesMalformedAndUnplaceableCalls) {
  struct Row {
    const char* name;
    const char* arguments;
    VocabularyFailure failure;
  };
  const Row rows[] = {
      {"click", R"({"x": 1050, "y": 10, "intent": "gap between windows"})", VocabularyFailure::actionOutsideCapturedWindows},
      {"click", R"({"x": 10, "y": 801, "intent": "padding"})", VocabularyFailure::actionOutsideCapturedWindows},
      {"click", R"({"x": 10.5, "y": 10, "intent": "fraction"})", VocabularyFailure::actionOutsideCapturedWindows},
      {"click", R"({"x": 10, "intent": "no y"})", VocabularyFailure::actionOutsideCapturedWindows},
      {"click", R"({"x": 10, "y": 10})", VocabularyFailure::responseInvalid},
      {"drag_and_drop", R"({"start_x": 10, "start_y": 10, "end_x": 900, "end_y": 700, "intent": "dialog to window"})",
       VocabularyFailure::crossWindowAction},
      {"scroll", R"({"x": 10, "y": 10, "direction": "Down", "intent": "i"})", VocabularyFailure::responseInvalid},
      {"scroll", R"({"x": 10, "y": 10, "direction": 3, "intent": "i"})", VocabularyFailure::actionOutsideCapturedWindows},
      {"type", R"({"text": "", "intent": "i"})", VocabularyFailure::responseInvalid},
      {"press_key", R"({"key": 5, "intent": "i"})", VocabularyFailure::responseInvalid},
      {"hotkey", R"({"keys": ["cmd", "c", "v"], "intent": "i"})", VocabularyFailure::responseInvalid},
      {"hotkey", R"({"keys": [], "intent": "i"})", VocabularyFailure::responseInvalid},
      {"hotkey", R"({"keys": ["cmd", 1], "intent": "i"})", VocabularyFailure::responseInvalid},
      {"wave", R"({"intent": "i"})", VocabularyFailure::responseInvalid},
  };
  const auto atlas = desktopAtlas();
  for (const auto& row : rows) {
    const auto action = windowAction(proposedCall(row.name, row.arguments), atlas, 1);
    ASSERT_FALSE(action) << row.arguments;
    EXPECT_EQ(action.error().kind, row.failure) << row.arguments;
    const bool carriesCall = row.failure != VocabularyFailure::responseInvalid;
    EXPECT_EQ(action.error().callID, carriesCall ? "call-1" : "") << row.arguments;
  }
}

TEST(VisualStepActionVocabulary, KeepsSafetyDecisionsWhateverTheirType) {
  const auto action = windowAction(
      proposedCall("click", R"({"x": 600, "y": 500, "intent": "pay", "safety_decision": {"confirm": true}})"),
      desktopAtlas(), 1);
  ASSERT_TRUE(action);
  EXPECT_EQ(action->intent, "pay");
  EXPECT_EQ(action->safety, vocabularyJson(R"({"confirm": true})"));
}

TEST(VisualStepActionVocabulary, RescalesImageCoordinatesToTheImageFile) {
  const auto click = unboundImageAction(
      proposedCall("click", R"({"x": 728, "y": 485, "intent": "i", "safety_decision": "ok"})"), 2, "/tmp/a.png", 3000,
      2000, 1456, 971);
  ASSERT_TRUE(click);
  EXPECT_EQ(click->proposal, (foundation::Json(foundation::JsonObject{{"x", 1500.0}, {"y", 998.9701338825953}})));
  EXPECT_EQ(click->safety, foundation::Json("ok"));
  EXPECT_EQ(click->sourceIndex, 2);
  EXPECT_EQ(click->imageWidth, 3000);

  const auto typing = unboundImageAction(proposedCall("type", R"({"text": "hi", "intent": "i"})"), 0, "/tmp/a.png",
                                         3000, 2000, 1456, 971);
  ASSERT_TRUE(typing);
  EXPECT_EQ(typing->proposal, vocabularyJson(R"({"text": "hi"})"));

  for (const char* arguments : {R"({"x": 1460, "y": 10, "intent": "padding"})", R"({"x": 10, "intent": "no y"})",
                                R"({"start_x": 10, "start_y": -1, "intent": "negative"})", R"({"x": 1, "y": 1})"}) {
    const auto refused = unboundImageAction(proposedCall("click", arguments), 0, "/tmp/a.png", 3000, 2000, 1456, 971);
    ASSERT_FALSE(refused) << arguments;
    EXPECT_EQ(refused.error().kind, VocabularyFailure::responseInvalid) << arguments;
  }
}

}  // namespace
}  // namespace wayfern
