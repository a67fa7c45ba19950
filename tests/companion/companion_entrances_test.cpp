// The companion reached as a person reaches it, in the packaged application: the mascot on mousepad's
// window, a click on it opening the companion beside that window, a message sent there binding its thread
// to the window, a second click closing it and a third opening it again on that thread, the panel keeping
// to the window as a person drags and resizes it, the history sheet and a new task, the global shortcut
// (both Shift keys) and the status item toggling it while the conversation window stays closed, after a
// restart the window's companion opening on that thread, and room made beside a maximised mousepad that is
// maximised again when the companion closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "foundation/testing/build_paths.hpp"
#include "tests/companion/testing/application_desktop.hpp"

namespace wayfern::companion_entrances {
namespace {

using namespace std::chrono_literals;
using wayfern::testing::ApplicationDesktop;
using wayfern::testing::ScreenFrame;

class CompanionEntrancesTest : public ApplicationDesktop {
 protected:
  static constexpr int kScreenWidth = 1600;
  // How long the companion's page may take to show once its panel is up: the first drawing of a freshly
  // started application's page took up to 18 s on a machine loaded five times over its cores.
  static constexpr auto kPageDrawing = std::chrono::seconds(60);
  static void SetUpTestSuite() { startDesktop(kScreenWidth, 1000); }

  // The centre on the screen of one of the companion panel's controls, found by role and name.
  std::optional<std::pair<int, int>> controlCentre(const std::string& role, const std::string& name) const {
    const auto panel = companionPanel();
    return panel ? accessibleCentre(*panel, role, name) : std::nullopt;
  }
  // A press at one point, the pointer moved in steps to another, and the release there.
  bool drag(int fromX, int fromY, int toX, int toY) const {
    std::vector<std::string> steps{"mousemove", std::to_string(fromX), std::to_string(fromY), "mousedown", "1"};
    for (int step = 1; step <= 10; ++step) {
      steps.insert(steps.end(), {"mousemove", std::to_string(fromX + (toX - fromX) * step / 10),
                                 std::to_string(fromY + (toY - fromY) * step / 10), "sleep", "0.03"});
    }
    steps.insert(steps.end(), {"mouseup", "1"});
    return wayfern::testing::runOnDesktop(*session_, "/usr/bin/xdotool", steps);
  }
  bool clickControl(const std::string& role, const std::string& name) const {
    const auto panel = companionPanel();
    return panel && clickAccessible(*panel, role, name);
  }

  // Clicks the mascot where it sits on `window` and waits for the companion panel beside the window.
  void openWithTheMascot(std::uint32_t window, const std::string& shot) {
    std::optional<ScreenFrame> figure;
    const bool sits = wayfern::testing::pumpUntil([&] { return mascotSitsOn(window, &figure); });
    if (!sits) screenshot("mascot-elsewhere.png");
    ASSERT_TRUE(sits) << "the mascot is not on the window's top edge: overlay " << figure.value_or(ScreenFrame{})
                      << ", window " << outerFrameOf(window).value_or(ScreenFrame{}) << " (" << window << "), active "
                      << server_->activeWindow();
    ASSERT_TRUE(clickAt(figure->x + figure->width / 2, figure->y + figure->height / 2));
    ASSERT_NO_FATAL_FAILURE(expectCompanionBeside(window, shot)) << "the mascot clicked at " << *figure;
  }
  // The companion's panel beside `window`, its body showing its page.
  void expectCompanionBeside(std::uint32_t window, const std::string& shot) {
    std::optional<ScreenFrame> panel;
    const bool beside = wayfern::testing::pumpUntil([&] { return panelBeside(window, &panel); });
    if (!beside) screenshot("no-companion-" + shot);
    ASSERT_TRUE(beside) << "no companion beside the window: panel " << panel.value_or(ScreenFrame{}) << ", window "
        << outerFrameOf(window).value_or(ScreenFrame{});
    const bool drawn = wayfern::testing::pumpUntil([&] { return bodyShowsPage(*panel); }, kPageDrawing);
    screenshot(shot);
    ASSERT_TRUE(drawn) << "the companion's body never showed its page";
  }
  // The companion made its room beside `window`: the window moved or narrowed from `unadjusted`, and the
  // panel's body (390 wide past its left shadow margin of 16) inside the screen. The panel's window keeps
  // to the screen, so a body past the edge shows only as a window narrower than the body and its margins.
  void expectRoomMade(std::uint32_t window, const ScreenFrame& unadjusted, const std::string& shot) const {
    std::optional<ScreenFrame> panel;
    const bool inside = wayfern::testing::pumpUntil(
        [&] { return panelBeside(window, &panel) && panel->x + 16 + 390 <= kScreenWidth; }, 5s);
    screenshot(shot);
    const auto frame = outerFrameOf(window).value_or(ScreenFrame{});
    EXPECT_TRUE(inside) << "the panel " << panel.value_or(ScreenFrame{}) << " runs past the screen's right edge at "
                        << kScreenWidth << " beside the window at " << frame;
    EXPECT_NE(frame, unadjusted) << "the window kept its frame " << unadjusted;
  }
  // `window` maximised, then twice: the mascot's click opens the companion with room made beside the
  // window, no longer maximised, and its second click closes it with the window maximised again.
  void expectRoomBesideTheMaximised(std::uint32_t window, const std::string& shots) {
    ASSERT_TRUE(wayfern::testing::runOnDesktop(
        *session_, "/usr/bin/wmctrl", {"-i", "-r", std::to_string(window), "-b", "add,maximized_vert,maximized_horz"}));
    const auto maximized = [&] {
      const auto states = server_->cardinals(window, "_NET_WM_STATE");
      return std::ranges::count(states, server_->atom("_NET_WM_STATE_MAXIMIZED_HORZ")) == 1 &&
             std::ranges::count(states, server_->atom("_NET_WM_STATE_MAXIMIZED_VERT")) == 1;
    };
    ASSERT_TRUE(
        wayfern::testing::pumpUntil([&] { return maximized() && outerFrameOf(window)->width == kScreenWidth; }))
        << shots << " was not maximised";
    ASSERT_NO_FATAL_FAILURE(activate(window));
    const auto full = *outerFrameOf(window);
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const std::string prefix = shots + "-max-" + std::to_string(round);
      // With no room above the window, the figure (inside the overlay's shadow margin of 6) sits whole on the
      // screen, inside the window's top: not a sliver at the screen's edge that a click cannot find.
      std::optional<ScreenFrame> overlay;
      ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return mascotSitsOn(window, &overlay); }));
      screenshot(prefix + "0-mascot.png");
      EXPECT_GE(overlay->y + 6, 0) << "the mascot " << *overlay << " reaches above the screen";
      ASSERT_NO_FATAL_FAILURE(openWithTheMascot(window, prefix + "a-opened.png"));
      EXPECT_NO_FATAL_FAILURE(expectRoomMade(window, full, prefix + "b-room-made.png"));
      EXPECT_FALSE(maximized()) << "the window is narrower but still marked maximised";
      const auto panel = server_->frameOf(*companionPanel());
      EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return bodyShowsPage(*panel); }, kPageDrawing))
          << "the companion's body beside the narrowed window never showed its page";
      screenshot(prefix + "b2-page-shown.png");

      std::optional<ScreenFrame> figure;
      ASSERT_TRUE(mascotSitsOn(window, &figure));
      ASSERT_TRUE(clickAt(figure->x + figure->width / 2, figure->y + figure->height / 2));
      ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return !companionPanel().has_value(); }))
          << "the companion stayed open";
      EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return maximized() && outerFrameOf(window) == full; }))
          << "the close left the window at " << outerFrameOf(window).value_or(ScreenFrame{})
          << (maximized() ? " maximised" : " not maximised") << ", not maximised at " << full;
      screenshot(prefix + "c-closed.png");
    }
  }

  // The threads the stand-in runtime keeps, by id.
  std::vector<std::string> standInThreads() const {
    const std::string text = foundation::testing::readTestFile(standInFolder() / "conversations.json");
    std::vector<std::string> ids;
    const std::regex id(R"re("id"\s*:\s*"([^"]+)")re");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), id); match != std::sregex_iterator(); ++match) {
      ids.push_back((*match)[1].str());
    }
    return ids;
  }
  bool conversationWindowShown() const { return awaitLog("conversation window mapped", 10ms); }
};

TEST_F(CompanionEntrancesTest, TheMascotOpensTheCompanionBesideMousepadOnTheWindowsThreadAcrossARestart) {
  writeScenario();
  const auto editor = startEditor();
  ASSERT_NO_FATAL_FAILURE(placeBesideTheHomeWindow(editor->window()));
  ASSERT_NO_FATAL_FAILURE(launchApplication());
  // The home window comes up in front; the person turns back to the editor.
  ASSERT_NO_FATAL_FAILURE(activate(editor->window()));
  const auto unadjusted = *outerFrameOf(editor->window());
  ASSERT_NO_FATAL_FAILURE(openWithTheMascot(editor->window(), "1-opened-by-the-mascot.png"));
  EXPECT_NO_FATAL_FAILURE(expectRoomMade(editor->window(), unadjusted, "1b-room-made.png"));

  // A first message, typed into the companion's composer and sent with Return, starts a thread that the
  // binding file binds to the editor's window.
  const auto panel = server_->frameOf(*companionPanel());
  // The composer's text field sits some 140 px above the body's bottom edge (past the bottom shadow of 28).
  ASSERT_TRUE(clickAt(panel->x + 16 + 100, panel->y + panel->height - 28 - 140));
  // A person types once the caret shows there: keys typed before the application took the click reach
  // the window that had the keyboard.
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return server_->inputFocus() == *companionPanel(); }))
      << "the click on the composer left the keyboard with " << server_->inputFocus();
  ASSERT_TRUE(typeText("What is in this window?"));
  ASSERT_TRUE(pressKeys("Return"));
  const bool sent = wayfern::testing::pumpUntil([&] { return received().find("What is in this window?") != std::string::npos; });
  if (!sent) screenshot("message-not-sent.png");
  ASSERT_TRUE(sent) << "the runtime never received the message";
  std::string thread;
  ASSERT_TRUE(wayfern::testing::pumpUntil(
      [&] {
        const std::string bindings = foundation::testing::readTestFile(bindingFile());
        for (const auto& id : standInThreads()) {
          if (bindings.find(id) != std::string::npos) thread = id;
        }
        return !thread.empty();
      },
      20s))
      << "the binding file never bound the thread: " << foundation::testing::readTestFile(bindingFile());
  screenshot("2-first-message.png");

  // Closed by the mascot's second click (the header has no close control), then opened again by the
  // mascot: the same thread is resumed.
  std::optional<ScreenFrame> figure;
  ASSERT_TRUE(mascotSitsOn(editor->window(), &figure));
  ASSERT_TRUE(clickAt(figure->x + figure->width / 2, figure->y + figure->height / 2));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return !companionPanel().has_value(); })) << "the companion stayed open";
  // The close gives the editor back its frame, and the next opening makes room again.
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return outerFrameOf(editor->window()) == unadjusted; }))
      << "the close left the editor at " << outerFrameOf(editor->window()).value_or(ScreenFrame{}) << ", not "
      << unadjusted;
  screenshot("2b-closed.png");
  const std::size_t receivedBefore = received().size();
  ASSERT_NO_FATAL_FAILURE(openWithTheMascot(editor->window(), "3-reopened.png"));
  EXPECT_NO_FATAL_FAILURE(expectRoomMade(editor->window(), unadjusted, "3b-room-made-again.png"));
  EXPECT_TRUE(wayfern::testing::pumpUntil(
      [&] { return received().substr(receivedBefore).find(thread) != std::string::npos; }, 20s))
      << "the reopened companion did not ask for the window's thread";

  // The panel keeps to the window as a person moves it (its title bar dragged) and resizes it (its frame's
  // bottom-right corner dragged). Making room left the editor at its narrowest, so the resize shows in
  // its height.
  const auto before = *outerFrameOf(editor->window());
  ASSERT_TRUE(drag(before.x + 60, before.y + 8, before.x - 240, before.y + 60));
  std::optional<ScreenFrame> moved;
  EXPECT_TRUE(wayfern::testing::pumpUntil(
      [&] { return outerFrameOf(editor->window())->x < before.x - 100 && panelBeside(editor->window(), &moved); }, 20s))
      << "the panel did not follow the move: panel " << moved.value_or(ScreenFrame{}) << ", window "
      << outerFrameOf(editor->window()).value_or(ScreenFrame{});
  const auto placed = *outerFrameOf(editor->window());
  ASSERT_TRUE(drag(placed.x + placed.width - 2, placed.y + placed.height - 2, placed.x + placed.width - 82,
                   placed.y + placed.height - 62));
  EXPECT_TRUE(wayfern::testing::pumpUntil(
      [&] { return outerFrameOf(editor->window())->height < placed.height - 40 && panelBeside(editor->window(), &moved); },
      20s))
      << "the panel did not follow the resize: panel " << moved.value_or(ScreenFrame{}) << ", window "
      << outerFrameOf(editor->window()).value_or(ScreenFrame{});
  screenshot("4-moved-and-resized.png");

  // The composer's file button opens the file chooser over the editor's window, the panel below it while
  // it is up, and the panel beside the window again once it is cancelled, with the keyboard back.
  const auto companion = server_->frameOf(*companionPanel());
  ASSERT_TRUE(clickAt(companion->x + 16 + 86, companion->y + companion->height - 28 - 105));
  std::uint32_t chooser = 0;
  const bool chooserShown = wayfern::testing::pumpUntil(
      [&] {
        for (const std::uint32_t window : server_->clientList()) {
          if (server_->cardinals(window, "_NET_WM_PID") == std::vector<std::uint32_t>{applicationProcessID()} &&
              server_->text(window, "_NET_WM_NAME") == "Choose Files" && server_->frameOf(window)) {
            chooser = window;
          }
        }
        return chooser != 0;
      },
      20s);
  if (!chooserShown) screenshot("4b-no-chooser.png");
  ASSERT_TRUE(chooserShown) << "no file chooser opened";
  screenshot("4b-file-chooser.png");
  const auto editorFrame = *outerFrameOf(editor->window());
  const auto chooserFrame = *outerFrameOf(chooser);
  const int editorCentre = editorFrame.x + editorFrame.width / 2;
  EXPECT_LE(std::abs(chooserFrame.x + chooserFrame.width / 2 - editorCentre), chooserFrame.width / 2)
      << "the chooser " << chooserFrame << " is not over the editor " << editorFrame;
  EXPECT_GT(server_->stackingIndexOf(chooser), server_->stackingIndexOf(*companionPanel()))
      << "the panel is above the chooser";
  ASSERT_TRUE(pressKeys("Escape"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return !server_->frameOf(chooser) && panelBeside(editor->window()); }))
      << "the chooser stayed, or the panel left the editor";
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return server_->inputFocus() == *companionPanel(); }))
      << "the keyboard went to " << server_->inputFocus() << ", not to the companion's panel " << *companionPanel();

  // The history sheet lists the thread; a new task shows a fresh page.
  ASSERT_TRUE(clickControl("push button", "History")) << "no History button in the companion's header";
  // The sheet's row is a button named by the thread's title; the home window's recent list, also in this
  // process's tree, shows the title as a label in a button of no name.
  EXPECT_TRUE(controlCentre("push button", "What is in this window?")) << "the history sheet does not list the thread";
  screenshot("5-history.png");
  ASSERT_TRUE(pressKeys("Escape"));
  const std::size_t beforeNewTask = received().size();
  ASSERT_TRUE(clickControl("push button", "New Task")) << "no New Task button in the companion's header";
  // The runtime home holds the built-in personal instructions from the first launch on, so the new task's
  // thread may be prepared ahead (one start, listed and used only once the first message adopts it); a
  // turn, or a second thread, before that message is a task begun in the person's stead.
  const auto startsSinceNewTask = [&] {
    const std::string since = received().substr(beforeNewTask);
    std::size_t starts = 0;
    for (auto at = since.find("\"thread/start\""); at != std::string::npos; at = since.find("\"thread/start\"", at + 1)) ++starts;
    return starts;
  };
  EXPECT_FALSE(wayfern::testing::pumpUntil(
      [&] {
        return startsSinceNewTask() > 1 || received().substr(beforeNewTask).find("\"turn/start\"") != std::string::npos;
      },
      2s))
      << "a new task started a turn or more than its prepared thread before its first message";
  screenshot("6-new-task.png");
  EXPECT_FALSE(conversationWindowShown()) << "the conversation window opened";

  // After a restart the window's companion opens on the same thread (the editor put where the home
  // window, in front again, leaves it in sight).
  ASSERT_NO_FATAL_FAILURE(launchApplication());
  ASSERT_NO_FATAL_FAILURE(placeBesideTheHomeWindow(editor->window()));
  ASSERT_NO_FATAL_FAILURE(activate(editor->window()));
  const auto beforeRestartedOpening = *outerFrameOf(editor->window());
  const std::size_t afterRestart = received().size();
  ASSERT_NO_FATAL_FAILURE(openWithTheMascot(editor->window(), "7-after-restart.png"));
  EXPECT_NO_FATAL_FAILURE(expectRoomMade(editor->window(), beforeRestartedOpening, "7b-room-made-after-restart.png"));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return received().substr(afterRestart).find(thread) != std::string::npos; }))
      << "after the restart the companion did not open the window's thread";
}

// Most people keep their windows maximised: the companion's room beside such a window, and the window
// maximised again as it was once the companion closes, each time it opens.
TEST_F(CompanionEntrancesTest, AMaximisedMousepadMakesRoomAndIsMaximisedAgainWhenTheCompanionCloses) {
  writeScenario();
  const auto editor = startEditor();
  ASSERT_NO_FATAL_FAILURE(launchApplication());
  expectRoomBesideTheMaximised(editor->window(), "mousepad");
}

// The accessibility bus ends (its launcher and bus daemon killed, as a crash would) and the session bus
// starts a new launcher: mousepad, whose toolkit does not find the new bus, is followed from the window
// server's facts as an application without an accessibility tree, and the click on the mascot opens the
// companion beside it with no dialog; mousepad started again, the application (not restarted) follows it
// on the new bus.
TEST_F(CompanionEntrancesTest, AfterTheAccessibilityBusIsRestartedTheMascotStillOpensTheCompanion) {
  writeScenario();
  auto editor = startEditor();
  ASSERT_NO_FATAL_FAILURE(placeBesideTheHomeWindow(editor->window()));
  ASSERT_NO_FATAL_FAILURE(launchApplication());
  ASSERT_NO_FATAL_FAILURE(activate(editor->window()));
  ASSERT_NO_FATAL_FAILURE(openWithTheMascot(editor->window(), "bus-1-opened.png"));
  std::optional<ScreenFrame> figure;
  ASSERT_TRUE(mascotSitsOn(editor->window(), &figure));
  ASSERT_TRUE(clickAt(figure->x + figure->width / 2, figure->y + figure->height / 2));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return !companionPanel().has_value(); })) << "the companion stayed open";

  const std::size_t readingsBefore = permissionStatuses("accessibility").size();
  // The unique name of the launcher that names the accessibility bus now; empty while none does.
  const auto busOwner = [&]() -> std::string {
    const auto answer = wayfern::testing::outputOnDesktop(
        *session_, "/usr/bin/gdbus",
        {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
         "org.freedesktop.DBus.GetNameOwner", "org.a11y.Bus"});
    std::smatch owner;
    return answer && std::regex_search(*answer, owner, std::regex(R"re('(:[0-9.]+)')re")) ? owner[1].str() : "";
  };
  const std::string killed = busOwner();
  ASSERT_FALSE(killed.empty()) << "no launcher names the accessibility bus";
  ASSERT_TRUE(wayfern::testing::runOnDesktop(
      *session_, "/bin/sh",
      {"-c",
       "pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method "
       "org.freedesktop.DBus.GetConnectionUnixProcessID org.a11y.Bus | tr -dc 0-9 | sed 's/^32//') && "
       "kill -9 $pid $(cat /proc/$pid/task/*/children)"}));
  // The session bus starts a new launcher for the first call to the name, as on a person's desktop:
  // the application's or this one's, whichever comes first, and only one of them.
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return busOwner() != killed; })) << "the accessibility bus stayed";
  ASSERT_TRUE(wayfern::testing::runOnDesktop(
      *session_, "/usr/bin/gdbus",
      {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
       "org.a11y.Bus.GetAddress"}));
  ASSERT_FALSE(busOwner().empty()) << "no new launcher named its bus";
  // The application read accessibility as off while no launcher named a bus, and reads it on again once
  // the new launcher answers; the mascot, put away meanwhile, is back on the window after that. A click
  // before then is one a person makes while accessibility is off, and is answered with its gate.
  const bool readAgain = wayfern::testing::pumpUntil(
      [&] {
        const auto readings = permissionStatuses("accessibility");
        return readings.size() >= readingsBefore + 2 && readings[readingsBefore] == "not_granted" &&
               readings.back() == "granted";
      },
      20s);
  ASSERT_TRUE(readAgain) << "the application did not read accessibility as off and on again across the restart";
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return mascotSitsOn(editor->window()); }))
      << "the mascot did not come back on the window";

  // Our windows the window manager shows whose title is the application's name: the home window, and any
  // dialog. The panel and the mascot, titled so too, are windows it leaves alone, never in its list.
  const auto titledWindows = [&] {
    return std::ranges::count_if(server_->clientList(), [&](std::uint32_t window) {
      return app_->isOurs(window) && server_->text(window, "_NET_WM_NAME") == "Corvane Talvo" &&
             server_->frameOf(window).has_value();
    });
  };
  const auto before = titledWindows();
  ASSERT_NO_FATAL_FAILURE(activate(editor->window()));
  ASSERT_NO_FATAL_FAILURE(openWithTheMascot(editor->window(), "bus-2-opened-without-the-bus.png"));
  ASSERT_TRUE(mascotSitsOn(editor->window(), &figure));
  ASSERT_TRUE(clickAt(figure->x + figure->width / 2, figure->y + figure->height / 2));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return !companionPanel().has_value(); })) << "the companion stayed open";
  EXPECT_EQ(titledWindows(), before) << "a dialog showed";

  editor.reset();
  editor = startEditor();
  ASSERT_NO_FATAL_FAILURE(placeBesideTheHomeWindow(editor->window()));
  ASSERT_NO_FATAL_FAILURE(activate(editor->window()));
  ASSERT_NO_FATAL_FAILURE(openWithTheMascot(editor->window(), "bus-3-opened-on-the-new-bus.png"));
}

TEST_F(CompanionEntrancesTest, HoldingBothShiftKeysTogglesTheCompanionWhenTheSettingsChooseThem) {
  writeScenario();
  // The shortcut a person chooses on the general page.
  writeSettings(R"({"schemaVersion":13,"revision":{"rawValue":1},"values":{"globalShortcut":"doubleShift",)"
                R"("hasConfirmedMascotHide":false,"hasShownFullscreenMascotHandoffHint":false,"isMascotVisible":true,)"
                R"("languagePreference":"followSystem","preferredModelService":"corvane","theme":"followSystem",)"
                R"("threadPermissionRecoverySnapshots":[]}})");
  const auto editor = startEditor();
  ASSERT_NO_FATAL_FAILURE(placeBesideTheHomeWindow(editor->window()));
  ASSERT_NO_FATAL_FAILURE(launchApplication());
  ASSERT_NO_FATAL_FAILURE(activate(editor->window()));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return mascotSitsOn(editor->window()); }));

  const std::vector<std::string> bothShiftKeys{"keydown", "Shift_L", "sleep", "0.05", "keydown", "Shift_R",
                                               "sleep",   "0.1",     "keyup", "Shift_R", "keyup", "Shift_L"};
  ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/xdotool", bothShiftKeys));
  ASSERT_NO_FATAL_FAILURE(expectCompanionBeside(editor->window(), "1-shortcut.png"));
  ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/xdotool", bothShiftKeys));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return !companionPanel().has_value(); }))
      << "the shortcut did not close the companion";
  EXPECT_FALSE(conversationWindowShown()) << "the conversation window opened";
}

TEST_F(CompanionEntrancesTest, TheStatusItemTogglesTheCompanionWhileTheConversationWindowStaysClosed) {
  writeScenario();
  const auto editor = startEditor();
  ASSERT_NO_FATAL_FAILURE(placeBesideTheHomeWindow(editor->window()));
  ASSERT_NO_FATAL_FAILURE(launchApplication());
  ASSERT_NO_FATAL_FAILURE(activate(editor->window()));
  ASSERT_TRUE(wayfern::testing::pumpUntil([&] { return mascotSitsOn(editor->window()); }));

  // The status item's primary click, as the desktop's panel sends it.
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
  host.callItem(item, "Activate", g_variant_new("(ii)", 0, 0));
  ASSERT_NO_FATAL_FAILURE(expectCompanionBeside(editor->window(), "1-status-item-opened.png"));
  host.callItem(item, "Activate", g_variant_new("(ii)", 0, 0));
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return !companionPanel().has_value(); }))
      << "the status item's click did not close the companion";
  EXPECT_FALSE(conversationWindowShown()) << "the conversation window opened";
}

}  // namespace
}  // namespace wayfern::companion_entrances
