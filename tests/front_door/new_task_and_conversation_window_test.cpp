// Where New Task leads and how the conversation window is reached, as a person meets them: New Task
// (Ctrl+N in the home window, the status menu's entry) opens a companion, never the conversation
// window; the home window's recent conversations (a row, "View All") open the conversation window, and
// what the person then types into its composer stays there, also right after a click on the companion;
// the home window keeps a keyboard user's focus while they are elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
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

  // Whether the composer of the conversation window's page shows the focus ring, the accent green its
  // frame takes while it has the keyboard: the frame is read rightwards from inside the box.
  bool composerShowsFocus(const ScreenFrame& window) const {
    const auto field = windowComposerField(window);
    if (!field) return false;
    const wayfern::testing::ScreenPixels screen(*session_);
    for (int x = field->first; x < window.x + window.width; ++x) {
      const auto pixel = screen.at(x, field->second);
      if (!pixel || *pixel == 0xffffff) continue;
      // The frame's first pixels, blended into the white at their edge.
      for (int edge = x; edge < x + 3; ++edge) {
        const auto shade = screen.at(edge, field->second);
        if (!shade) continue;
        const int red = (*shade >> 16) & 0xff, green = (*shade >> 8) & 0xff, blue = *shade & 0xff;
        if (green > red + 30 && green >= blue) return true;
      }
      return false;
    }
    return false;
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
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return companionBeside(home_); }))
      << "Ctrl+N opened no companion beside the home window";
  screenshot("new-task-command.png");
  EXPECT_FALSE(conversationWindowShown()) << "Ctrl+N opened the conversation window";

  const auto editor = startApplication("/usr/bin/mousepad", {"--disable-server"});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 120, 560, 600));
  ASSERT_NO_FATAL_FAILURE(activate(editor->window()));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return mascotSitsOn(editor->window()); }))
      << "the mascot never sat on mousepad's window";
  ASSERT_NO_FATAL_FAILURE(clickStatusMenuEntry("New Task"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return companionBeside(editor->window()); }))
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
  const bool opened = wayfern::testing::pumpUntil([&] { return (window = conversationWindow()) != 0; });
  if (!opened) screenshot("recent-no-conversation-window.png");
  ASSERT_TRUE(opened) << "the recent conversation's row opened no conversation window";
  std::optional<std::pair<int, int>> field;
  const bool composerShown = wayfern::testing::pumpUntil(
      [&] { return (field = windowComposerField(*outerFrameOf(window))).has_value(); }, 60s);
  screenshot("recent-conversation-window.png");
  ASSERT_TRUE(composerShown) << "the conversation window shows no composer";

  const std::size_t before = received().size();
  ASSERT_TRUE(clickAt(field->first, field->second));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return server_->inputFocus() == window || server_->topLevelOf(server_->inputFocus()) == server_->topLevelOf(window); }))
      << "the click on the composer left the keyboard with " << server_->inputFocus();
  ASSERT_TRUE(typeText("edit"));
  screenshot("recent-conversation-typed.png");
  EXPECT_EQ(ownWindowTitled("Settings"), 0u) << "the keys opened the settings window";
  ASSERT_TRUE(pressKeys("Return"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return received().find(R"("text":"edit")", before) != std::string::npos; }))
      << "the runtime never received the words typed into the conversation window's composer";
  EXPECT_EQ(ownWindowTitled("Settings"), 0u) << "the keys opened the settings window";

  // Closed (Ctrl+W), it opens again from the recent conversations' "View All".
  ASSERT_TRUE(pressKeys("ctrl+w"));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return conversationWindow() == 0; })) << "Ctrl+W left the conversation window open";
  ASSERT_TRUE(clickAccessible(home_, "push button", "View All")) << "the home window's recent conversations offer no View All";
  const bool reopened = wayfern::testing::pumpUntil([&] { return conversationWindow() != 0; });
  screenshot("recent-view-all.png");
  EXPECT_TRUE(reopened) << "View All opened no conversation window";
  // Out of the next case's way, over the companion.
  ASSERT_NO_FATAL_FAILURE(activate(conversationWindow()));
  ASSERT_TRUE(pressKeys("ctrl+w"));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return conversationWindow() == 0; })) << "Ctrl+W left the conversation window open";
}

// Opened from a recent row, the conversation window gives its conversation's composer the keyboard: the
// person types at once, without clicking it, and the words are sent in that conversation instead of
// searching the history.
TEST_F(NewTaskAndConversationWindowThroughTheFrontDoor, ARecentRowOpensTheConversationWithItsComposerTakingTheKeys) {
  ASSERT_NO_FATAL_FAILURE(activate(home_));
  ASSERT_TRUE(pressKeys("ctrl+n"));
  const std::string first = "A request to come back to";
  ASSERT_TRUE(send(first, Composer::clicked));
  ASSERT_TRUE(clickAccessible(home_, "label", first) || clickAccessible(home_, "label", "Untitled conversation"))
      << "the home window's recent conversations do not show the companion's conversation";
  std::uint32_t window = 0;
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return (window = conversationWindow()) != 0; }))
      << "the recent conversation's row opened no conversation window";
  const bool focused = wayfern::testing::pumpUntil([&] { return composerShowsFocus(*outerFrameOf(window)); }, 60s);
  screenshot("recent-row-composer-focused.png");
  ASSERT_TRUE(focused) << "the conversation's composer never took the keyboard (the page draws no focus ring around it)";

  const std::size_t before = received().size();
  ASSERT_TRUE(typeText("edit"));
  ASSERT_TRUE(pressKeys("Return"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return received().find(R"("text":"edit")", before) != std::string::npos; }))
      << "the words typed after the row opened the conversation window were not sent";
  screenshot("recent-row-typed.png");
  EXPECT_NE(conversationWindow(), 0u);

  ASSERT_TRUE(pressKeys("ctrl+w"));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return conversationWindow() == 0; })) << "Ctrl+W left the conversation window open";
}

// Right after using the companion beside the home window, a click on its panel (whose target is the home
// window), then the person turns to the conversation window and types into its composer: the words are
// sent from there, the home window does not come over it, and nothing of ours opens from them, the
// settings least of all.
TEST_F(NewTaskAndConversationWindowThroughTheFrontDoor, WordsTypedAfterAClickOnTheCompanionStayInTheConversationWindow) {
  ASSERT_NO_FATAL_FAILURE(activate(home_));
  ASSERT_TRUE(pressKeys("ctrl+n"));
  const std::string request = "Another request from the companion";
  ASSERT_TRUE(send(request, Composer::clicked));
  ASSERT_TRUE(clickAccessible(home_, "label", request)) << "the home window's recent conversations do not show the companion's conversation";
  std::uint32_t window = 0;
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return (window = conversationWindow()) != 0; }))
      << "the recent conversation's row opened no conversation window";
  // The person sees it come up in front before turning to the companion: a click made before the window
  // manager had it in front leaves it behind the home window, as the person's later click asks.
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return server_->activeWindow() == window; }, 30s))
      << "the conversation window did not come to the front; " << server_->activeWindow() << " is active";

  std::optional<ScreenFrame> panel;
  ASSERT_TRUE(panelBeside(home_, &panel)) << "the companion no longer stands beside the home window";
  // Its conversation, clear of the header's and the composer's controls; then the person turns to the
  // conversation window, by its title bar.
  ASSERT_TRUE(clickAt(panel->x + panel->width / 2, panel->y + panel->height / 3));
  ASSERT_NO_FATAL_FAILURE(activate(window));
  std::optional<std::pair<int, int>> field;
  const bool composerShown = wayfern::testing::pumpUntil(
      [&] { return (field = windowComposerField(*outerFrameOf(window))).has_value(); }, 60s);
  if (!composerShown) screenshot("view-all-no-composer.png");
  ASSERT_TRUE(composerShown) << "the conversation window shows no composer";
  ASSERT_TRUE(clickAt(field->first, field->second));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return server_->activeWindow() == window; }))
      << "the click on the composer left " << server_->activeWindow() << " active";
  const std::size_t before = received().size();
  ASSERT_TRUE(typeText("edit"));
  ASSERT_TRUE(pressKeys("Return"));
  const bool sent = wayfern::testing::pumpUntil([&] { return received().find(R"("text":"edit")", before) != std::string::npos; });
  screenshot("conversation-window-typed-after-companion.png");
  EXPECT_TRUE(sent) << "the runtime never received the words typed into the conversation window's composer";
  EXPECT_EQ(server_->activeWindow(), window) << "another window came over the conversation window";
  EXPECT_EQ(ownWindowTitled("Settings"), 0u) << "the keys opened the settings window";

  ASSERT_TRUE(pressKeys("ctrl+w"));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return conversationWindow() == 0; })) << "Ctrl+W left the conversation window open";
}

// A keyboard user's place in the home window stays while they are in another window: the control Tab
// took them to has the keyboard focus again when they come back, and Tab goes on from it.
TEST_F(NewTaskAndConversationWindowThroughTheFrontDoor, TheHomeWindowKeepsTheKeyboardFocusWhereThePersonLeftIt) {
  const auto focusedButton = [&] {
    for (const auto& button : accessibleFacts(app_->processID(), "push button")) {
      const auto* states = button.find("states") ? button.find("states")->ifArray() : nullptr;
      const auto* name = button.find("name") ? button.find("name")->ifString() : nullptr;
      if (states && name && std::ranges::any_of(*states, [](const foundation::Json& state) {
            return state.ifString() && *state.ifString() == "focused";
          })) {
        return *name;
      }
    }
    return std::string();
  };
  ASSERT_NO_FATAL_FAILURE(activate(home_));
  ASSERT_TRUE(pressKeys("Tab"));
  std::string left;
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return !(left = focusedButton()).empty(); }))
      << "Tab gave no button of the home window the keyboard focus";

  const auto editor = startApplication("/usr/bin/mousepad", {"--disable-server"});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 700, 120, 560, 600));
  ASSERT_NO_FATAL_FAILURE(activate(editor->window()));
  ASSERT_NO_FATAL_FAILURE(activate(home_));
  std::string back;
  const bool kept = wayfern::testing::pumpUntil([&] { return (back = focusedButton()) == left; });
  screenshot("home-window-focus-kept.png");
  EXPECT_TRUE(kept) << "back in the home window, the focus is on \"" << back << "\", not on \"" << left << "\" where the person left it";
}

}  // namespace
}  // namespace wayfern::front_door
