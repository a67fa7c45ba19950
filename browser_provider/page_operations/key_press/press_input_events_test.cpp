// The key events of a press and the result that reports them: what each key sends, in which order, with
// Shift around it, and how the result names the target and the events.
#include "browser_provider/page_operations/key_press/press_input_events.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_operations/key_press/press_result.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Key = BrowserPagePressKey;
using Modifiers = std::vector<BrowserPagePressModifier>;

std::vector<std::string> labelsOf(const std::vector<BrowserPagePressInputEvent>& events) {
  std::vector<std::string> labels;
  for (const auto& event : events) labels.push_back(event.label);
  return labels;
}

TEST(PressInputEvents, EachKeySendsItsDownAndUpInsideShiftWhenAsked) {
  struct Case {
    Key key;
    Modifiers modifiers;
    std::vector<std::string> labels;
    std::vector<const char*> parameters;  // JSON text of each event's parameters
  };
  const Case cases[] = {
      {Key::enter,
       {},
       {"Enter.keyDown", "Enter.keyUp"},
       {R"({"type":"keyDown","modifiers":0,"windowsVirtualKeyCode":13,"code":"Enter","commands":[],"key":"Enter",)"
        R"("autoRepeat":false,"location":0,"isKeypad":false,"text":"\r","unmodifiedText":"\r"})",
        R"({"type":"keyUp","modifiers":0,"key":"Enter","windowsVirtualKeyCode":13,"code":"Enter","location":0})"}},
      {Key::tab,
       {},
       {"Tab.rawKeyDown", "Tab.keyUp"},
       {R"({"type":"rawKeyDown","modifiers":0,"windowsVirtualKeyCode":9,"code":"Tab","commands":[],"key":"Tab",)"
        R"("autoRepeat":false,"location":0,"isKeypad":false})",
        R"({"type":"keyUp","modifiers":0,"key":"Tab","windowsVirtualKeyCode":9,"code":"Tab","location":0})"}},
      {Key::space,
       {},
       {"Space.keyDown", "Space.keyUp"},
       {R"({"type":"keyDown","modifiers":0,"windowsVirtualKeyCode":32,"code":"Space","commands":[],"key":" ",)"
        R"("autoRepeat":false,"location":0,"isKeypad":false,"text":" ","unmodifiedText":" "})",
        R"({"type":"keyUp","modifiers":0,"key":" ","windowsVirtualKeyCode":32,"code":"Space","location":0})"}},
      {Key::arrowDown,
       {BrowserPagePressModifier::shift},
       {"ShiftLeft.rawKeyDown", "ArrowDown.rawKeyDown", "ArrowDown.keyUp", "ShiftLeft.keyUp"},
       {R"({"type":"rawKeyDown","modifiers":8,"windowsVirtualKeyCode":16,"code":"ShiftLeft","commands":[],)"
        R"("key":"Shift","autoRepeat":false,"location":1,"isKeypad":false})",
        R"({"type":"rawKeyDown","modifiers":8,"windowsVirtualKeyCode":40,"code":"ArrowDown","commands":[],)"
        R"("key":"ArrowDown","autoRepeat":false,"location":0,"isKeypad":false})",
        R"({"type":"keyUp","modifiers":8,"key":"ArrowDown","windowsVirtualKeyCode":40,"code":"ArrowDown",)"
        R"("location":0})",
        R"({"type":"keyUp","modifiers":0,"key":"Shift","windowsVirtualKeyCode":16,"code":"ShiftLeft","location":1})"}},
  };
  for (const auto& c : cases) {
    const auto events = pressInputEvents(c.key, c.modifiers);
    EXPECT_EQ(labelsOf(events), c.labels);
    ASSERT_EQ(events.size(), c.parameters.size());
    for (std::size_t index = 0; index < events.size(); ++index) {
      EXPECT_EQ(BrowserProgramJSONValue(events[index].parameters), testJSON(c.parameters[index])) << c.labels[index];
    }
  }
}

TEST(PressInputEvents, EveryKeyWithoutTextGoesDownRaw) {
  for (const auto key : allPressKeys()) {
    const auto keys = descriptor(key);
    const auto events = pressInputEvents(key, {});
    ASSERT_EQ(events.size(), 2U);
    const bool typing = key == Key::enter || key == Key::space;
    EXPECT_EQ(events[0].label, std::string(keys.code) + (typing ? ".keyDown" : ".rawKeyDown"));
    EXPECT_EQ(events[0].parameters.contains("text"), typing) << keys.code;
    EXPECT_EQ(*findMember(events[0].parameters, "windowsVirtualKeyCode"), foundation::Json(keys.virtualKeyCode));
  }
}

TEST(PressResult, NamesTheTargetTheKeyAndEveryEventSent) {
  const BrowserPageTarget target{"instance", "connection", 7};
  const BrowserPageMainFrame document{"frame", "loader", "http://site-a.test/form"};
  BrowserPagePressBinding focus{target, BrowserPagePressCurrentFocusBinding{document}, Key::arrowDown,
                                {BrowserPagePressModifier::shift}};
  const auto result = pressResultJSON(focus, -5);
  EXPECT_EQ(*result.find("pressTarget"), testJSON(R"({"kind": "currentFocus"})"));
  EXPECT_EQ(*result.find("modifiers"), testJSON(R"(["Shift"])"));
  EXPECT_EQ(*result.find("elapsedMilliseconds"), foundation::Json(0));
  EXPECT_EQ(*result.find("input"),
            testJSON(R"({"tabActivation": "notDispatched", "focus": "currentFocus", "events": [)"
                     R"({"type": "rawKeyDown", "code": "ShiftLeft", "key": "Shift", "modifiers": 8},)"
                     R"({"type": "rawKeyDown", "code": "ArrowDown", "key": "ArrowDown", "modifiers": 8},)"
                     R"({"type": "keyUp", "code": "ArrowDown", "key": "ArrowDown", "modifiers": 8},)"
                     R"({"type": "keyUp", "code": "ShiftLeft", "key": "Shift", "modifiers": 0}]})"));
  EXPECT_EQ(*result.find("sourceDocument"), document.jsonValue());

  BrowserPageActionElementBinding element;
  element.snapshotID = "snapshot-1";
  element.elementReference = "e4";
  element.target = target;
  element.mainFrame = document;
  element.role = "textbox";
  element.name = "Query";
  const auto pressed = pressResultJSON(BrowserPagePressBinding{target, element, Key::enter, {}}, 12);
  EXPECT_EQ(*pressed.find("pressTarget"),
            testJSON(R"({"kind": "element", "snapshotId": "snapshot-1", "elementRef": "e4", "role": "textbox",)"
                     R"( "name": "Query"})"));
  EXPECT_EQ(*pressed.find("input")->find("focus"), foundation::Json("DOM.focus"));
  EXPECT_EQ(*pressed.find("modifiers"), testJSON("[]"));
  EXPECT_EQ(*pressed.find("key"), foundation::Json("Enter"));
  EXPECT_EQ(*pressed.find("elapsedMilliseconds"), foundation::Json(12));
}

}  // namespace
}  // namespace browser_provider
