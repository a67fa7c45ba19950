#pragma once
// The front door beside an editor: what a case reads of its document, and mousepad's Find and Replace
// dialog opened as a person opens it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {

class EditorFrontDoorDesktop : public FrontDoorDesktop {
 protected:
  // Expects the first text accessible of `processID` to come to hold `expected`, and says what it holds.
  void expectDocumentText(std::uint32_t processID, const std::string& expected) const {
    std::string text;
    EXPECT_TRUE(wayfern::testing::pumpUntil([&] {
      const auto document = accessibleFacts(processID, "text");
      const auto* held = document.empty() ? nullptr : document.front().findString("text");
      text = held != nullptr ? *held : "(none)";
      return text == expected;
    }, 20s)) << "the document holds \"" << text << "\"";
  }

  // mousepad's Find and Replace dialog, opened with its shortcut: the window of the editor's process that
  // comes to the front; 0 when none did.
  std::uint32_t openFindAndReplace(const DebianApplication& editor) {
    if (!pressKeys("ctrl+r")) return 0;
    std::uint32_t dialog = 0;
    wayfern::testing::pumpUntil([&] {
      const std::uint32_t active = server_->activeWindow();
      if (active != 0 && active != editor.window() &&
          server_->cardinals(active, "_NET_WM_PID") == std::vector<std::uint32_t>{editor.processID()}) {
        dialog = active;
      }
      return dialog != 0;
    }, 20s);
    return dialog;
  }
};

}  // namespace wayfern::front_door
