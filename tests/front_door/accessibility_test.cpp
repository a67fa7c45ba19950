// What assistive technology reads of our windows as a person uses them: the home window's Open, and the
// companion's panel opened beside mousepad, found over AT-SPI with their names, roles and states.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

using foundation::Json;

class AccessibilityThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() { startFrontDoor({}); }

  static std::vector<std::string> statesOf(const Json& facts) {
    std::vector<std::string> states;
    if (const auto* listed = facts.find("states") ? facts.find("states")->ifArray() : nullptr) {
      for (const Json& state : *listed) {
        if (state.ifString()) states.push_back(*state.ifString());
      }
    }
    return states;
  }
  static bool has(const std::vector<std::string>& states, const std::string& state) {
    return std::ranges::find(states, state) != states.end();
  }
  // The one push button of ours named `name`, read until it shows (a window's tree fills as it maps).
  std::optional<Json> button(const std::string& name) const {
    std::optional<Json> found;
    wayfern::testing::pumpUntil(
        [&] {
          const auto facts = accessibleFacts(app_->processID(), "push button", name);
          if (!facts.empty()) found = facts.front();
          return found.has_value();
        },
        10s);
    return found;
  }
};

TEST_F(AccessibilityThroughTheFrontDoor, TheOpenButtonAndTheCompanionPanelsControlsAreNamedWithTheirStates) {
  const auto editor = startApplication("/usr/bin/mousepad", {"--disable-server"});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 120, 560, 700));

  // A control a person can press: named, sensitive and reachable with the keyboard. GTK 4.8 states no
  // control "enabled" nor "showing" (only its windows show), any application's alike.
  const auto expectPressable = [&](const std::string& name) {
    SCOPED_TRACE(name);
    const auto facts = button(name);
    ASSERT_TRUE(facts) << "no push button named \"" << name << "\" is exposed";
    const auto states = statesOf(*facts);
    for (const char* state : {"sensitive", "focusable", "visible"}) {
      EXPECT_TRUE(has(states, state)) << "it is not " << state;
    }
  };
  expectPressable("Open Corvane Talvo");
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  for (const char* control : {"Report a Problem", "History", "New Task"}) expectPressable(control);

  // The panel, which took the keyboard when it opened, reads as our one active window.
  std::vector<std::string> active;
  wayfern::testing::pumpUntil(
      [&] {
        active.clear();
        for (const Json& frame : accessibleFacts(app_->processID(), "frame")) {
          if (has(statesOf(frame), "active")) active.push_back(frame.findString("name") ? *frame.findString("name") : "");
        }
        return active.size() == 1;
      },
      10s);
  EXPECT_EQ(active.size(), 1u) << "our active windows: " << active.size();
}

}  // namespace
}  // namespace wayfern::front_door
