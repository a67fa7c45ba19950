// Companions opened as the application opens them, through the activation controller of the companion
// layer the application launches, beside windows of mousepad on a desktop of the test's own, with real
// pages over the stand-in runtime: a first message binds the window, the user's close gives its room back
// and a reopening shows the same thread; the panel's body shows the page as the X server draws it, with
// a compositing manager or without; the window's close ends its companion; shutdown closes them all; a
// window put in full screen has its companion as a tile beside it, and back beside the window after, on
// the whole screen and over a desktop panel.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/companion/panels/companion_panel/macos_companion_panel_visual_metrics.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/screen_pixels.hpp"
#include "app/companion/runtime/companion_application_runtime.hpp"
#include "app/computer_use/observation/liveness/target_window_liveness.hpp"
#include "app/owned_windows/display_tests/bottom_desktop_panel.hpp"
#include "app/shell/application/testing/companion_desktop_world.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"

namespace wayfern::companion_end_to_end {
namespace {

using foundation::testing::kWaitLimit;
using wayfern::testing::ScreenFrame;

class CompanionEndToEndTest : public CompanionDesktopWorld {
 protected:
  // The companion's panel shown beside the editor's window with its page's document ready; its frame.
  std::optional<ScreenFrame> panelBeside(const wayfern::testing::DebianEditor& editor, const OpenedCompanion& opened) {
    std::optional<ScreenFrame> window;
    std::vector<std::uint32_t> panels;
    std::optional<ScreenFrame> panel;
    const bool beside = wayfern::testing::pumpUntil(
        [&] {
          window = frameOf(editor.window());
          panels = shownPanels();
          panel = panels.size() == 1 ? frameOf(panels.front()) : std::nullopt;
          // The panel's body starts past its left shadow margin of 16, at the window's right edge.
          return opened.documentReady() && window && panel && std::abs(panel->x + 16 - (window->x + window->width)) <= 8;
        },
        30s);
    EXPECT_TRUE(beside) << "window " << window.value_or(ScreenFrame{}) << ", " << described(panels) << ", document ready "
                        << opened.documentReady() << ", " << standing(opened);
    if (!beside) return std::nullopt;
    EXPECT_LT(panel->y, window->y + window->height);
    EXPECT_GT(panel->y + panel->height, window->y);
    return panel;
  }
  // Which of our panels were shown, and where.
  std::string described(const std::vector<std::uint32_t>& panels) const {
    std::ostringstream text;
    text << "panels of ours shown: " << panels.size();
    for (const std::uint32_t panel : panels) text << " " << frameOf(panel).value_or(ScreenFrame{});
    return text.str();
  }
  // Whether the companion is still open, and how its page ended when it is not.
  std::string standing(const OpenedCompanion& opened) {
    if (claimed(opened.activationID)) return "the companion still open";
    return "the companion gone, its page ended by " + endReasonOf(opened.firstPage).value_or("nothing");
  }
  // Whether the panel's body, as the X server shows it, holds its page: the page's text and controls
  // draw many shades, a body without it (blank, the page at the staged opacity, drawn under the body or
  // cut away by the window's shape) one or a few. Sampled clear of the shadow margins and the header.
  static bool bodyShowsPage(const ScreenFrame& panel) {
    constexpr int kMargin = 8;
    constexpr std::size_t kFewestPageShades = 32;
    const auto& metrics = MacOSCompanionPanelVisualMetrics::standard();
    const int top = panel.y + int(metrics.shadowTop + metrics.headerHeight + metrics.dividerHeight) + kMargin;
    const int bottom = panel.y + panel.height - int(metrics.shadowBottom) - kMargin;
    const int left = panel.x + int(metrics.shadowLeft) + kMargin;
    const int right = panel.x + panel.width - int(metrics.shadowRight) - kMargin;
    const wayfern::testing::ScreenPixels screen(*session_);
    std::set<std::uint32_t> shades;
    for (int y = top; y < bottom; y += 2) {
      for (int x = left; x < right; x += 2) {
        if (const auto pixel = screen.at(x, y)) shades.insert(*pixel);
      }
    }
    return shades.size() >= kFewestPageShades;
  }
  // The page draws its first frame a moment after its document is ready.
  static void expectBodyShowsPage(const ScreenFrame& panel) {
    EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return bodyShowsPage(panel); }))
        << "the panel's body never showed its page: " << panel;
  }
  // A companion on the editor's window put in full screen: the screen's right strip, its whole height, in
  // front of the window; back beside the window, still open, once the window leaves full screen.
  void expectTileAndBackBeside(const char* screenshotVariable) {
    const auto editor = startEditor();
    ASSERT_NO_FATAL_FAILURE(pushToTheRightEdge(*editor));
    const auto opened = activate(targetOf(*editor));
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(panelBeside(*editor, *opened));

    // In full screen the window covers the screen; its companion's panel is the screen's right strip, its
    // whole height, in front of the window.
    ASSERT_NO_FATAL_FAILURE(setFullscreen(*editor, true));
    const int screenHeight = server_->screenHeight();
    const std::uint32_t frame = server_->topLevelOf(editor->window());
    std::optional<ScreenFrame> window;
    std::vector<std::uint32_t> panels;
    std::optional<ScreenFrame> tile;
    const bool tiled = wayfern::testing::pumpUntil(
        [&] {
          window = frameOf(frame);
          panels = shownPanels();
          tile = panels.size() == 1 ? frameOf(panels.front()) : std::nullopt;
          // The window's frame is the screen, and the strip as wide as the panel's content: on its way there
          // the panel shows narrower for a moment.
          return window && window->x == 0 && window->y == 0 && window->height == screenHeight && tile && tile->y == 0 &&
                 tile->height == screenHeight && tile->x + tile->width == window->width &&
                 tile->width == int(kCompanionPanelContentWidth) &&
                 server_->stackingIndexOf(panels.front()) > server_->stackingIndexOf(frame);
        },
        30s);
    EXPECT_TRUE(tiled) << "window " << window.value_or(ScreenFrame{}) << ", " << described(panels) << ", " << standing(*opened);
    if (tiled) expectBodyShowsPage(*tile);
    screenshot(screenshotVariable);
    EXPECT_TRUE(claimed(opened->activationID));

    // Out of full screen, the panel goes back beside the window, the companion still open.
    ASSERT_NO_FATAL_FAILURE(setFullscreen(*editor, false));
    const auto panel = panelBeside(*editor, *opened);
    ASSERT_TRUE(panel);
    EXPECT_LT(panel->height, screenHeight);
    EXPECT_TRUE(claimed(opened->activationID));
    const auto closed = close(*opened);
    ASSERT_TRUE(closed) << closed.error().code();
    EXPECT_EQ(endReasonOf(opened->firstPage), "host-user-close-succeeded");
  }
  // A companion on the editor's window, shown, its first message sent and bound, then closed by the
  // user; `made` is the thread it made.
  void bindThenClose(const wayfern::testing::DebianEditor* editor, std::optional<ThreadID>& made) {
    ASSERT_NO_FATAL_FAILURE(pushToTheRightEdge(*editor));
    const ScreenFrame before = *frameOf(editor->window());

    const auto opened = activate(targetOf(*editor));
    ASSERT_TRUE(opened) << opened.error();
    const auto panel = panelBeside(*editor, *opened);
    ASSERT_TRUE(panel);
    EXPECT_LT(frameOf(editor->window())->width, before.width) << "no room was made for the panel";
    expectBodyShowsPage(*panel);
    screenshot("CT_COMPANION_END_TO_END_SCREENSHOT");

    // The person's first message starts the thread and binds the window to it as its origin, on disk.
    view_ = opened->shownPage()->webItem()->webView();
    type("Tidy the notes");
    EXPECT_EQ(agentAnswers(), "Hello from the stand-in runtime.");
    ASSERT_TRUE(wayfern::testing::runMainLoopUntil([&] { return opened->conversation->currentThreadID().has_value(); }, 30s));
    const ThreadID thread = *opened->conversation->currentThreadID();
    made = thread;
    const auto bindingFile = runtime().bindingStore()->fileURL();
    ASSERT_TRUE(wayfern::testing::runMainLoopUntil(
        [&] {
          return std::filesystem::exists(bindingFile) &&
                 foundation::testing::readTestFile(bindingFile).find("\"" + thread.rawValue() + "\"") != std::string::npos;
        },
        10s))
        << "the binding file never named the thread";
    const auto stored = onMainLoop(runtime().bindingStore()->bindingsForThread(thread));
    ASSERT_TRUE(stored && stored->size() == 1);
    EXPECT_EQ((*stored)[0].relation, ThreadWindowBindingRelation::origin());
    EXPECT_EQ((*stored)[0].recoveryDescriptor.bundleIdentifier(), "org.xfce.mousepad");

    // The user's close: the panel goes, the window gets its width back, the page is retired and the claim
    // leaves the registry.
    const auto closed = close(*opened);
    ASSERT_TRUE(closed) << closed.error().code();
    EXPECT_TRUE(std::holds_alternative<CompanionActivationCloseOutcome::geometryRestored>(closed->value))
        << "outcome " << closed->value.index();
    EXPECT_EQ(endReasonOf(opened->firstPage), "host-user-close-succeeded");
    EXPECT_FALSE(claimed(opened->activationID));
    EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return shownPanels().empty(); })) << "the panel stayed";
    EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return std::abs(frameOf(editor->window())->width - before.width) <= 1; }))
        << "width not given back: " << *frameOf(editor->window()) << ", was " << before;
  }
  // The window put in or out of full screen as a person does it, through the window manager.
  void setFullscreen(const wayfern::testing::DebianEditor& editor, bool on) {
    std::ostringstream id;
    id << "0x" << std::hex << editor.window();
    ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/wmctrl",
                                               {"-i", "-r", id.str(), "-b", std::string(on ? "add" : "remove") + ",fullscreen"}));
  }
  static std::optional<std::string> endReasonOf(const std::shared_ptr<CompanionConversationWebPage>& page) {
    return page ? page->webItem()->lastDocumentEndReason() : std::nullopt;
  }
};

TEST_F(CompanionEndToEndTest, AFirstMessageBindsTheWindowAndTheUsersCloseGivesItsRoomBack) {
  ASSERT_NO_FATAL_FAILURE(launchCompanions());
  const auto editor = startEditor();
  std::optional<ThreadID> thread;
  ASSERT_NO_FATAL_FAILURE(bindThenClose(editor.get(), thread));
}

TEST_F(CompanionEndToEndTest, AReopeningOnTheBoundThreadShowsItsConversation) {
  ASSERT_NO_FATAL_FAILURE(launchCompanions());
  const auto editor = startEditor();
  std::optional<ThreadID> thread;
  ASSERT_NO_FATAL_FAILURE(bindThenClose(editor.get(), thread));
  ASSERT_TRUE(thread);

  // Reopened on the bound thread, the companion shows that thread's conversation: the page its request
  // made, which read the person's first message and the answer to it back from the runtime.
  const auto reopened = activate(targetOf(*editor), *thread);
  ASSERT_TRUE(reopened) << reopened.error();
  ASSERT_TRUE(panelBeside(*editor, *reopened));
  EXPECT_EQ(reopened->conversation->currentThreadID(), *thread);
  EXPECT_EQ(reopened->shownPage(), reopened->firstPage);
  view_ = reopened->shownPage()->webItem()->webView();
  EXPECT_EQ(waitFor("[...document.querySelectorAll('.entry-user .bubble')].map((e) => e.textContent.trim()).join('|')",
                    [](const std::string& text) { return !text.empty(); }),
            "Tidy the notes");
  EXPECT_EQ(agentAnswers(), "Hello from the stand-in runtime.");
  const auto closedAgain = close(*reopened);
  ASSERT_TRUE(closedAgain) << closedAgain.error().code();
  EXPECT_EQ(endReasonOf(reopened->firstPage), "host-user-close-succeeded");
}

TEST_F(CompanionEndToEndTest, ClosingTheTargetWindowEndsItsCompanion) {
  ASSERT_NO_FATAL_FAILURE(launchCompanions());
  const auto editor = startEditor();
  const WindowIdentity window{editor->window(), editor->processID()};
  const auto opened = activate(targetOf(*editor));
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_TRUE(panelBeside(*editor, *opened));

  ASSERT_NO_FATAL_FAILURE(closeWindow(*editor));

  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return !claimed(opened->activationID); }))
      << "the claim stayed after the window closed";
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return shownPanels().empty(); })) << "the panel stayed";
  const std::set<std::string> targetGone{"host-target-window-closed", "host-target-process-terminated"};
  EXPECT_TRUE(targetGone.contains(endReasonOf(opened->firstPage).value_or("none")))
      << endReasonOf(opened->firstPage).value_or("none");
  // What the companions saw close is what the agent's liveness check answers with.
  EXPECT_EQ(onMainLoop(launch_->targetWindowLiveness()->execute(window)), ComputerTargetWindowLivenessOutcome(false));
}

TEST_F(CompanionEndToEndTest, ShuttingDownWithTwoOpenClosesBoth) {
  ASSERT_NO_FATAL_FAILURE(launchCompanions());
  const auto left = startEditor();
  const auto right = startEditor();
  ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/xdotool",
                                             {"windowmove", "--sync", std::to_string(left->window()), "20", "40"}));
  ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/xdotool",
                                             {"windowmove", "--sync", std::to_string(right->window()), "20", "520"}));
  const auto first = activate(targetOf(*left));
  ASSERT_TRUE(first) << first.error();
  const auto second = activate(targetOf(*right));
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(wayfern::testing::pumpUntil(
      [&] { return shownPanels().size() == 2 && first->documentReady() && second->documentReady(); }, 30s))
      << "not both companions were shown";

  const auto items = shutDown();

  std::set<std::string> closed;
  for (const auto& item : items) {
    const auto* itemClosed = std::get_if<CompanionApplicationShutdownItem::closed>(&item.value);
    ASSERT_NE(itemClosed, nullptr) << "an item was not closed: " << item.value.index();
    closed.insert(itemClosed->activationID.rawValue.lowercaseText());
  }
  EXPECT_EQ(closed, (std::set<std::string>{first->activationID.rawValue.lowercaseText(),
                                           second->activationID.rawValue.lowercaseText()}));
  EXPECT_FALSE(claimed(first->activationID));
  EXPECT_FALSE(claimed(second->activationID));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return shownPanels().empty(); })) << "a panel stayed";
  EXPECT_TRUE(endReasonOf(first->firstPage).has_value());
  EXPECT_TRUE(endReasonOf(second->firstPage).has_value());
  EXPECT_TRUE(controller().applicationShutdownIsInProgress());
}

TEST_F(CompanionEndToEndTest, AWindowInFullScreenHasItsCompanionAsATileAndBackBesideItAfter) {
  ASSERT_NO_FATAL_FAILURE(launchCompanions());
  expectTileAndBackBeside("CT_COMPANION_END_TO_END_FULLSCREEN_SCREENSHOT");
}

// A compositing manager blends the panel's whole ARGB window instead of cutting it to its body's shape:
// the page shows the same through it.
TEST_F(CompanionEndToEndTest, ThePanelShowsItsPageUnderACompositingManager) {
  ASSERT_NO_FATAL_FAILURE(launchCompanions());
  const auto editor = startEditor();
  ASSERT_NO_FATAL_FAILURE(pushToTheRightEdge(*editor));
  auto compositor = platform::ChildProcess::spawn("/usr/bin/xcompmgr", {}, session_->clientEnvironment());
  ASSERT_TRUE(compositor);
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return server_->compositingManagerRuns(); })) << "xcompmgr never ran";

  const auto opened = activate(targetOf(*editor));
  ASSERT_TRUE(opened) << opened.error();
  const auto panel = panelBeside(*editor, *opened);
  ASSERT_TRUE(panel);
  expectBodyShowsPage(*panel);
  screenshot("CT_COMPANION_END_TO_END_COMPOSITED_SCREENSHOT");
  const auto closed = close(*opened);
  ASSERT_TRUE(closed) << closed.error().code();

  // The scenarios after this one run without it.
  (void)compositor->sendSignal(SIGTERM);
  (void)compositor->waitForExit(kWaitLimit);
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return !server_->compositingManagerRuns(); })) << "xcompmgr stayed";
}

// Over a desktop panel the work area ends above the screen's bottom: the tile, as tall as the screen,
// reaches past it, and the panel leaves it for a frame GTK has not yet heard of.
TEST_F(CompanionEndToEndTest, AWindowInFullScreenOverADesktopPanelHasItsCompanionAsATileAndBackBesideItAfter) {
  const wayfern::testing::BottomDesktopPanel desktopPanel(session_->displayName(), 40);
  ASSERT_TRUE(desktopPanel.workAreaLeftAbove(*server_)) << "the window manager left no room for the desktop panel";
  ASSERT_NO_FATAL_FAILURE(launchCompanions());
  expectTileAndBackBeside("CT_COMPANION_END_TO_END_FULLSCREEN_DESKTOP_PANEL_SCREENSHOT");
}

}  // namespace
}  // namespace wayfern::companion_end_to_end
