// mousepad's menu bar, a GTK 3 window's, worked by a program the person asks for from the companion
// opened beside it, their keyboard in the companion's panel: a menu of the menu bar opens and the item
// chosen does what it does. Checked on the X server: mousepad's file dialog shows, its window is full
// screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

// The program choosing `item` of `menu` in mousepad's window, whose title names the file "menu-bar.txt".
std::string choosing(const std::string& menu, const std::string& item) {
  return "let listed;\n"
         "for (let attempt = 0; attempt < 50 && !listed; ++attempt) {\n"
         "  listed = (await computer.listWindows({ emit: false })).windows.find((window) => String(window.title).includes('menu-bar.txt'));\n"
         "  if (!listed) await pause(100);\n"
         "}\n"
         "const w = computer.getWindow(listed.windowId);\n"
         "await w.click(await nodeSaying(w, 'menu \\u201c" + menu + "'));\n"
         "await w.click(await nodeSaying(w, 'menu item \\u201c" + item + "'));\n"
         "emit('Chosen: " + menu + " > " + item + "');\n";
}

class MenuBarThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() { startFrontDoor({{"open", choosing("File", "Open")}, {"fullscreen", choosing("View", "Fullscreen")}}); }

  // mousepad on a file of its own, beside where the companion opens.
  std::unique_ptr<DebianApplication> startEditor() {
    const auto file = app_->folder() / "menu-bar.txt";
    std::ofstream(file) << "Notes\n";
    auto editor = startApplication("/usr/bin/mousepad", {"--disable-server", file.string()});
    if (!editor || editor->window() == 0) return nullptr;
    place(editor->window(), 700, 120, 560, 700);
    return editor;
  }
  // Whether a window of `processID` titled `title` shows.
  bool showsWindowTitled(std::uint32_t processID, const std::string& title) const {
    const auto clients = server_->clientList();
    return std::ranges::any_of(clients, [&](std::uint32_t window) {
      return server_->cardinals(window, "_NET_WM_PID") == std::vector<std::uint32_t>{processID} &&
             server_->text(window, "_NET_WM_NAME") == title && server_->frameOf(window);
    });
  }
  bool fullScreen(std::uint32_t window) const {
    return std::ranges::count(server_->cardinals(window, "_NET_WM_STATE"), server_->atom("_NET_WM_STATE_FULLSCREEN")) == 1;
  }
};

TEST_F(MenuBarThroughTheFrontDoor, FileOpenChosenByAProgramOpensTheFileDialog) {
  const auto editor = startEditor();
  ASSERT_TRUE(editor);
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  ASSERT_FALSE(showsWindowTitled(editor->processID(), "Open File"));
  const std::string answer = ask("Choose open from the file menu");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return showsWindowTitled(editor->processID(), "Open File"); }))
      << "mousepad shows no file dialog";
}

TEST_F(MenuBarThroughTheFrontDoor, ViewFullscreenChosenByAProgramPutsTheWindowFullScreen) {
  const auto editor = startEditor();
  ASSERT_TRUE(editor);
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  ASSERT_FALSE(fullScreen(editor->window()));
  const std::string answer = ask("Choose fullscreen from the view menu");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return fullScreen(editor->window()); })) << "mousepad is not full screen";
}

}  // namespace
}  // namespace wayfern::front_door
