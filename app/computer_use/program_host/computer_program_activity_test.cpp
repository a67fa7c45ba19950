#include "app/computer_use/program_host/computer_program_activity.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

foundation::Json activityJSON(std::string_view text) { return foundation::readJson(text).value(); }

// One native call as the worker host serves it: the method, its arguments, its window and its reply.
struct ActivityCall {
  std::string method;
  std::string arguments = "{}";
  std::string windowTarget = "null";
  std::string value = "{}";
  bool success = true;
  std::string feedback = "";
};

ComputerProgramNativeRequest activityRequest(const ActivityCall& call) {
  return {call.method, activityJSON(call.arguments), activityJSON(call.windowTarget), false, false};
}

ComputerProgramNativeReply activityReply(const ActivityCall& call) {
  ComputerProgramNativeReply reply;
  reply.value = activityJSON(call.value);
  reply.success = call.success;
  if (!call.feedback.empty()) reply.actionWindowFeedback = activityJSON(call.feedback);
  return reply;
}

const std::string kTargetWindow = R"({"windowId": 4194308})";
const std::string kListing =
    R"({"windows": [{"windowId": 4194308, "title": "Target main", "bundleIdentifier": "stand-in-desktop-target"}]})";
// The target's main window as an inspection shows it: a button, a text field, and the menu of "Menu".
const std::string kInspection = R"({"windowId": 4194308, "elements": [{"id": "0/0", "description": "group; not selected",
  "children": [
    {"id": "e6", "description": "button \u201CPress me\u201D; not selected; Secondary Actions: scrollToVisible"},
    {"id": "e8", "description": "text field; not selected; Secondary Actions: confirm"},
    {"id": "e2", "description": "button \u201CMenu\u201D; not selected", "children": [
      {"id": "e5", "description": "menu; not selected", "children": [{"id": "0/1", "description": "group", "children": [
        {"id": "e52", "description": "menu item \u201COpen\u201D; not selected"}]}]}]}]}]})";

TEST(ComputerProgramActivity, TellsEachCallByTheWindowAndElementNamesTheSessionsResultsShowed) {
  const ActivityCall listing{"listWindows", "{}", "null", kListing};
  const ActivityCall inspection{"inspect", "{}", kTargetWindow, kInspection};
  struct Case {
    std::string name;
    std::vector<ActivityCall> calls;
    std::string steps;  // the activity's "steps"
  };
  const std::vector<Case> cases = {
      {"a click on a button between reads; reads that repeat are one",
       {listing, inspection, inspection, {"clickElement", R"({"elementId": "e6"})", kTargetWindow}, inspection},
       R"([{"kind": "listWindows", "succeeded": true}, {"kind": "read", "succeeded": true, "window": "Target main"},
           {"kind": "click", "succeeded": true, "window": "Target main", "element": {"role": "button", "name": "Press me"}},
           {"kind": "read", "succeeded": true, "window": "Target main"}])"},
      {"a menu item pressed is chosen through the menus above it",
       {listing, inspection,
        {"accessibility", R"({"actions": [{"elementId": "e52", "operation": "performAction", "action": "AXPress"}]})", kTargetWindow}},
       R"([{"kind": "listWindows", "succeeded": true}, {"kind": "read", "succeeded": true, "window": "Target main"},
           {"kind": "choose", "succeeded": true, "window": "Target main",
            "element": {"role": "menu item", "name": "Open"}, "menus": ["Menu"]}])"},
      {"typing goes into the element clicked last in the window; keys in a row are one step",
       {listing, inspection, {"clickElement", R"({"elementId": "e8"})", kTargetWindow},
        {"keyboard", R"({"actions": [{"operation": "typeText", "text": "secret words"}, {"operation": "shortcut", "key": "s",
                        "modifiers": ["control"]}, {"operation": "pressKey", "key": "Return"}]})", kTargetWindow}},
       R"([{"kind": "listWindows", "succeeded": true}, {"kind": "read", "succeeded": true, "window": "Target main"},
           {"kind": "click", "succeeded": true, "window": "Target main", "element": {"role": "text field", "name": ""}},
           {"kind": "type", "succeeded": true, "window": "Target main", "element": {"role": "text field", "name": ""}},
           {"kind": "keys", "succeeded": true, "window": "Target main", "keys": ["Control+S", "Return"]}])"},
      {"a window only the action's window feedback named, with its application; a failed click says so",
       {{"pointer", R"({"actions": [{"operation": "repeatClick", "point": {"x": 3, "y": 4}}]})", R"({"windowId": 7})", "{}", false,
         R"({"actionWindowCandidates": [{"windowId": 7, "title": "Save As", "application": "gedit"}]})"}},
       R"([{"kind": "click", "succeeded": false, "window": "Save As", "application": "gedit"}])"},
      {"an element no result showed is told without a name; a window without a title without a place",
       {{"clickElement", R"({"elementId": "e99"})", R"({"windowId": 9})"}, {"ocr", "{}", R"({"windowId": 9})"}},
       R"([{"kind": "click", "succeeded": true}, {"kind": "recognizeText", "succeeded": true}])"},
      {"calls a person is not told of leave no step",
       {{"resolveApplication"}, {"getWindowGeometry", "{}", kTargetWindow}, {"emitImage"}}, ""},
  };
  for (const auto& [name, calls, steps] : cases) {
    ComputerProgramShownNames names;
    ComputerProgramActivity activity;
    for (const auto& call : calls) {
      const auto reply = activityReply(call);
      names.learn(reply);
      activity.record(activityRequest(call), reply, names);
    }
    EXPECT_EQ(activity.jsonValue(), steps.empty() ? foundation::Json() : activityJSON(R"({"steps": )" + steps + "}")) << name;
    const auto written = foundation::writeJson(activity.jsonValue()).value();
    for (const std::string_view internal : {"e6", "e8", "e52", "4194308", "AX", "secret"}) {
      EXPECT_EQ(written.find(internal), std::string::npos) << name << ": " << internal;
    }
  }
}

TEST(ComputerProgramActivity, ASessionsNamesServeItsLaterProgramsUntilTheyAreCleared) {
  ComputerProgramShownNames names;
  names.learn(activityReply({"inspect", "{}", kTargetWindow, kInspection}));
  const auto clicked = [&names] {
    ComputerProgramActivity activity;
    const ActivityCall click{"clickElement", R"({"elementId": "e6"})", kTargetWindow};
    activity.record(activityRequest(click), activityReply(click), names);
    return activity.jsonValue();
  };
  EXPECT_EQ(clicked(), activityJSON(R"({"steps": [{"kind": "click", "succeeded": true,
                                        "element": {"role": "button", "name": "Press me"}}]})"));
  names.clear();
  EXPECT_EQ(clicked(), activityJSON(R"({"steps": [{"kind": "click", "succeeded": true}]})"));
}

}  // namespace
}  // namespace wayfern
