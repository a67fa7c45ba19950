// Where New Task leads and how the conversation window is reached, as a person meets them: New Task
// (Ctrl+N in the home window, the status menu's entry) opens a companion, never the conversation
// window; the home window's recent conversations (a row, "View All") open the conversation window, and
// what the person then types into its composer stays there; words that land in the home window instead
// press none of its controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/status_notifier/testing/status_notifier_test_bus.hpp"
#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class NewTaskAndConversationWindowThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() { startFrontDoor({}); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FrontDoorDesktop::SetUp());
    home_ = app_->homeWindow();
    ASSERT_NE(home_, 0u) << "the home window is not shown";
    ASSERT_NO_FATAL_FAILURE(place(home_, 0, 40, 680, 875));
  }

  bool conversationWindowShown() const { return awaitLog("conversation window mapped", std::chrono::milliseconds(10)); }
  // A window of ours in the window manager's frame titled `title`; 0 while none shows.
  std::uint32_t ownWindowTitled(const std::string& title) const {
    for (const std::uint32_t window : server_->clientList()) {
      if (app_->isOurs(window) && server_->text(window, "_NET_WM_NAME") == title && server_->frameOf(window)) return window;
    }
    return 0;
  }
  // The conversation window: ours, framed, neither the home nor the settings window.
  std::uint32_t conversationWindow() const {
    for (const std::uint32_t window : server_->clientList()) {
      const std::string title = server_->text(window, "_NET_WM_NAME");
      if (app_->isOurs(window) && title != "Corvane Talvo" && title != "Settings" && server_->frameOf(window) &&
          !server_->cardinals(window, "_NET_FRAME_EXTENTS").empty()) {
        return window;
      }
    }
    return 0;
  }

  // The status menu's entry labelled `label` clicked as a desktop's panel sends it, the menu opened first.
  void clickStatusMenuEntry(const std::string& label) {
    std::string item;
    ASSERT_TRUE(wayfern::testing::pumpUntil(
        [&] {
          const auto registered = watcher_->registered();
          if (!registered.empty()) item = registered.back();
          return !item.empty();
        },
        10s))
        << "no status item registered with the watcher";
    platform::testing::StatusNotifierTestHost host(session_->sessionBusAddress());
    host.callItem(item, "ContextMenu", g_variant_new("(ii)", 0, 0));
    host.callMenu(item, "AboutToShow", g_variant_new("(i)", 0));
    const auto ids = host.entriesLabelled(item, label);
    ASSERT_EQ(ids.size(), 1u) << "the status menu has no single entry \"" << label << "\"";
    host.click(item, ids[0]);
  }

  // Where a person clicks to write in the conversation window's composer: the white box at the foot of
  // its conversation, read upwards from the window's bottom edge.
  std::optional<std::pair<int, int>> windowComposerField(const ScreenFrame& window) const {
    const wayfern::testing::ScreenPixels screen(*session_);
    // Past the box's choices, short of its Send button.
    const int column = window.x + 250 + (window.width - 250) * 4 / 5;
    std::optional<int> boxBottom;
    for (int y = window.y + window.height - 1; y > window.y + 90; --y) {
      const auto pixel = screen.at(column, y);
      if (!pixel) continue;
      if (*pixel == 0xffffff && !boxBottom) boxBottom = y;
      if (*pixel != 0xffffff && boxBottom) {
        if (*boxBottom - y >= 60) return std::pair{column, y + 20};
        boxBottom.reset();
      }
    }
    return std::nullopt;
  }

  // A companion's panel beside `window`, its page drawn; the other panels of ours stay where they are.
  bool companionBeside(std::uint32_t window) const {
    const auto frame = outerFrameOf(window);
    if (!frame) return false;
    for (const std::uint32_t panel : ownPanels()) {
      const auto shown = server_->frameOf(panel);
      if (shown && shown->width > 300 && std::abs(shown->x + 16 - (frame->x + frame->width)) <= 8 && bodyShowsPage(*shown)) {
        return true;
      }
    }
    return false;
  }

  std::uint32_t home_ = 0;
};

// The command's New Task with the home window in front, and the status menu's New Task with mousepad in
// front: each opens a companion beside that window, and the conversation window stays closed.
TEST_F(NewTaskAndConversationWindowThroughTheFrontDoor, NewTaskFromTheCommandAndTheStatusMenuOpensACompanion) {
  ASSERT_NO_FATAL_FAILURE(activate(home_));
  ASSERT_TRUE(pressKeys("ctrl+n"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return companionBeside(home_); }, 30s))
      << "Ctrl+N opened no companion beside the home window";
  screenshot("new-task-command.png");
  EXPECT_FALSE(conversationWindowShown()) << "Ctrl+N opened the conversation window";

  const auto editor = startApplication("/usr/bin/mousepad", {"--disable-server"});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 120, 560, 600));
  ASSERT_NO_FATAL_FAILURE(activate(editor->window()));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return mascotSitsOn(editor->window()); }, 20s))
      << "the mascot never sat on mousepad's window";
  ASSERT_NO_FATAL_FAILURE(clickStatusMenuEntry("New Task"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return companionBeside(editor->window()); }, 30s))
      << "the status menu's New Task opened no companion beside mousepad";
  screenshot("new-task-status-menu.png");
  EXPECT_FALSE(conversationWindowShown()) << "the status menu's New Task opened the conversation window";
}

// Right after using the companion, the person opens the conversation the companion started from the
// home window's recent conversations: the conversation window shows it, and the words the person types
// into its composer are sent from there, with no other window of ours taking them; closed, the window
// opens again from the recent conversations' "View All".
TEST_F(NewTaskAndConversationWindowThroughTheFrontDoor, TheRecentConversationsOpenTheConversationWindowWhoseComposerKeepsTheKeys) {
  ASSERT_NO_FATAL_FAILURE(activate(home_));
  ASSERT_TRUE(pressKeys("ctrl+n"));
  const std::string first = "A first request from the companion";
  ASSERT_TRUE(send(first, Composer::clicked));

  // The row of the recent conversations, shown by its title.
  ASSERT_TRUE(clickAccessible(home_, "label", first) || clickAccessible(home_, "label", "Untitled conversation"))
      << "the home window's recent conversations do not show the companion's conversation";
  std::uint32_t window = 0;
  const bool opened = wayfern::testing::pumpUntil([&] { return (window = conversationWindow()) != 0; }, 30s);
  if (!opened) screenshot("recent-no-conversation-window.png");
  ASSERT_TRUE(opened) << "the recent conversation's row opened no conversation window";
  std::optional<std::pair<int, int>> field;
  const bool composerShown = wayfern::testing::pumpUntil(
      [&] { return (field = windowComposerField(*outerFrameOf(window))).has_value(); }, 60s);
  screenshot("recent-conversation-window.png");
  ASSERT_TRUE(composerShown) << "the conversation window shows no composer";

  const std::size_t before = received().size();
  ASSERT_TRUE(clickAt(field->first, field->second));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return server_->inputFocus() == window || server_->topLevelOf(server_->inputFocus()) == server_->topLevelOf(window); }, 20s))
      << "the click on the composer left the keyboard with " << server_->inputFocus();
  ASSERT_TRUE(typeText("edit"));
  screenshot("recent-conversation-typed.png");
  EXPECT_EQ(ownWindowTitled("Settings"), 0u) << "the keys opened the settings window";
  ASSERT_TRUE(pressKeys("Return"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return received().find(R"("text":"edit")", before) != std::string::npos; }, 20s))
      << "the runtime never received the words typed into the conversation window's composer";
  EXPECT_EQ(ownWindowTitled("Settings"), 0u) << "the keys opened the settings window";

  // Closed (Ctrl+W), it opens again from the recent conversations' "View All".
  ASSERT_TRUE(pressKeys("ctrl+w"));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return conversationWindow() == 0; }, 20s)) << "Ctrl+W left the conversation window open";
  ASSERT_TRUE(clickAccessible(home_, "push button", "View All")) << "the home window's recent conversations offer no View All";
  const bool reopened = wayfern::testing::pumpUntil([&] { return conversationWindow() != 0; }, 30s);
  screenshot("recent-view-all.png");
  EXPECT_TRUE(reopened) << "View All opened no conversation window";
  // Out of the next case's way, over the companion.
  ASSERT_NO_FATAL_FAILURE(activate(conversationWindow()));
  ASSERT_TRUE(pressKeys("ctrl+w"));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return conversationWindow() == 0; }, 20s)) << "Ctrl+W left the conversation window open";
}

// Using the companion beside the home window gives the keyboard back to its target, the home window,
// where the person's words may land (a click on the companion's panel brings its target forward, and
// that can come after the person has turned to the conversation window): nothing of ours opens from
// them, the settings least of all, whose button stands first in the home window. Show Home (Ctrl+Shift+H)
// pressed after them is handled after them: once it is recorded, the words have done all they would.
TEST_F(NewTaskAndConversationWindowThroughTheFrontDoor, WordsThatLandInTheHomeWindowOpenNoSettings) {
  const auto recorded = [&](const std::string& name) {
    const std::string events = app_->analytics();
    std::size_t count = 0;
    for (auto at = events.find("\"name\":\"" + name + "\""); at != std::string::npos;
         at = events.find("\"name\":\"" + name + "\"", at + 1)) {
      ++count;
    }
    return count;
  };
  ASSERT_NO_FATAL_FAILURE(activate(home_));
  ASSERT_TRUE(pressKeys("ctrl+n"));
  ASSERT_TRUE(send("Another request from the companion", Composer::clicked));
  ASSERT_NO_FATAL_FAILURE(activate(home_));
  const std::size_t shownHome = recorded("home_open_clicked");
  ASSERT_TRUE(typeText("edit the file"));
  ASSERT_TRUE(pressKeys("Return"));
  ASSERT_TRUE(pressKeys("ctrl+shift+h"));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return recorded("home_open_clicked") > shownHome; }, 20s))
      << "Show Home pressed after the words was never handled";
  screenshot("home-window-typed.png");
  EXPECT_EQ(recorded("settings_open_clicked"), 0u) << "the words typed into the home window pressed its Settings button";
  EXPECT_EQ(ownWindowTitled("Settings"), 0u) << "the words typed into the home window opened the settings window";
}

}  // namespace
}  // namespace wayfern::front_door
