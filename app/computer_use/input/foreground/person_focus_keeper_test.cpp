#include "app/computer_use/input/foreground/person_focus_keeper.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/computer_use/action_pause/testing/virtual_pause.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern::person_focus_keeper_test {
namespace {

using namespace std::chrono_literals;
using Keeper = MacOSComputerPersonFocusKeeper;

constexpr std::int32_t kOwnProcess = 100;
constexpr std::int32_t kTarget = 200;
constexpr std::uint32_t kPanel = 10;         // ours, unmanaged: it takes the keyboard itself
constexpr std::uint32_t kConversation = 11;  // ours, managed
constexpr std::uint32_t kTargetWindow = 20;
constexpr std::uint32_t kOtherWindow = 30;   // another application's

// One desktop behind the keeper's three views of it: the window manager's active window (activating a
// window gives it the keyboard), and the keyboard given to a window directly. Every change is recorded.
class ScriptedDesktop final : public platform::InputFocus, public platform::WindowActivation {
 public:
  std::optional<platform::InputFocusHolder> inputFocusHolder() override {
    if (!focused) return std::nullopt;
    return platform::InputFocusHolder{*focused, owners.at(*focused)};
  }
  std::int32_t focusWindow(std::uint32_t windowID) override {
    changes.push_back("focus " + std::to_string(windowID));
    focused = windowID;
    return 0;
  }
  std::optional<std::uint32_t> activeWindow() override { return active; }
  std::int32_t activateWindow(std::uint32_t windowID) override {
    changes.push_back("activate " + std::to_string(windowID));
    active = focused = windowID;
    return 0;
  }

  std::map<std::uint32_t, std::int32_t> owners{{kPanel, kOwnProcess},
                                               {kConversation, kOwnProcess},
                                               {kTargetWindow, kTarget},
                                               {kOtherWindow, 300}};
  std::optional<std::uint32_t> active;
  std::optional<std::uint32_t> focused;
  std::vector<std::string> changes;
};

class ScriptedKeyboard final : public platform::KeyboardActivity {
 public:
  platform::KeyPressTimes lastKeyPresses() override { return presses; }
  platform::KeyPressTimes presses;
};

class PersonFocusKeeperTest : public ::testing::Test {
 protected:
  // The person writes in our panel beside the target, which the window manager holds active.
  void SetUp() override {
    desktop.active = kTargetWindow;
    desktop.focused = kPanel;
  }
  // What the action does meanwhile: the target takes the keyboard.
  void actOnTheTarget() { desktop.activateWindow(kTargetWindow); }

  foundation::VirtualClock clock;
  VirtualActionPause pause{clock};
  ScriptedDesktop desktop;
  ScriptedKeyboard keyboard;
  Keeper keeper{{desktop, desktop, &keyboard, clock, kOwnProcess}};
};

TEST_F(PersonFocusKeeperTest, WaitsForAPauseInThePersonsTypingThenGivesThePanelTheKeyboardBack) {
  keyboard.presses.device = clock.now() - 300ms;
  const auto began = clock.now();
  {
    auto moment = keeper.begin(false, pause, {});
    ASSERT_TRUE(moment);
    EXPECT_TRUE(moment->tookFromThePerson());
    EXPECT_EQ(clock.now() - began, 500ms) << "the action began before 800 ms without a key";
    actOnTheTarget();
  }
  EXPECT_EQ(desktop.changes, (std::vector<std::string>{"activate 20", "focus 10"}));
  EXPECT_EQ(desktop.focused, kPanel);
  EXPECT_EQ(desktop.active, kTargetWindow) << "the panel takes the keyboard without being activated";
}

// Our windows ask for the front or the keyboard only after the action: the person's keyboard is back by then.
TEST_F(PersonFocusKeeperTest, OurWindowsRequestsWaitForTheMomentsEnd) {
  for (const bool person : {true, false}) {
    SCOPED_TRACE(person ? "the person writes in our panel" : "the person is elsewhere");
    ScriptedDesktop scripted;
    scripted.active = person ? kTargetWindow : kOtherWindow;
    scripted.focused = person ? kPanel : kOtherWindow;
    Keeper ownKeeper{{scripted, scripted, &keyboard, clock, kOwnProcess}};
    std::vector<std::string> whenMade;
    {
      auto moment = ownKeeper.begin(false, pause, {});
      ASSERT_TRUE(moment);
      EXPECT_TRUE(platform::ForegroundInputHold::isHeld());
      platform::ForegroundInputHold::whenReleased([&] { whenMade = scripted.changes; });
      scripted.activateWindow(kTargetWindow);
      EXPECT_TRUE(whenMade.empty()) << "a request of ours was made during the action";
    }
    EXPECT_FALSE(platform::ForegroundInputHold::isHeld());
    const std::vector<std::string> before = person ? std::vector<std::string>{"activate 20", "focus 10"} : std::vector<std::string>{"activate 20"};
    EXPECT_EQ(whenMade, before);
  }
}

TEST_F(PersonFocusKeeperTest, RefusesWhileThePersonKeepsTyping) {
  // A key every 200 ms, however long the action waits.
  keyboard.presses.faked = clock.now();
  pause.afterPause = [&] { keyboard.presses.faked = clock.now() - 200ms; };
  const auto began = clock.now();
  const auto moment = keeper.begin(false, pause, {});
  ASSERT_FALSE(moment);
  EXPECT_EQ(moment.error(), Keeper::Refusal::personTyping);
  EXPECT_GE(clock.now() - began, Keeper::kTypingHoldLimit);
  EXPECT_LT(clock.now() - began, Keeper::kTypingHoldLimit + Keeper::kTypingQuiet);
  EXPECT_TRUE(desktop.changes.empty());
}

TEST_F(PersonFocusKeeperTest, LeavesAPersonOutsideOurWindowsAlone) {
  desktop.active = desktop.focused = kOtherWindow;
  keyboard.presses.device = clock.now();
  const auto began = clock.now();
  {
    auto moment = keeper.begin(false, pause, {});
    ASSERT_TRUE(moment);
    EXPECT_FALSE(moment->tookFromThePerson());
    actOnTheTarget();
  }
  EXPECT_EQ(clock.now(), began) << "typing elsewhere held the action";
  EXPECT_EQ(desktop.changes, (std::vector<std::string>{"activate 20"}));
}

TEST_F(PersonFocusKeeperTest, GivesAWindowOfOursBackAsTheActiveWindow) {
  desktop.active = desktop.focused = kConversation;
  {
    auto moment = keeper.begin(false, pause, {});
    ASSERT_TRUE(moment);
    actOnTheTarget();
  }
  EXPECT_EQ(desktop.changes, (std::vector<std::string>{"activate 20", "activate 11"}));
  EXPECT_EQ(desktop.focused, kConversation);
}

TEST_F(PersonFocusKeeperTest, FakedKeysOfTheAgentsOwnKeyboardMomentsAreNotThePersons) {
  struct Case {
    std::string name;
    bool duringOwnKeys;
    std::chrono::milliseconds expectedWait;
  };
  for (const auto& testCase : {Case{"the agent's", true, 0ms}, Case{"the person's", false, 800ms}}) {
    SCOPED_TRACE(testCase.name);
    keyboard.presses = {};
    {
      auto typing = keeper.begin(true, pause, {});
      ASSERT_TRUE(typing);
      if (testCase.duringOwnKeys) keyboard.presses.faked = clock.now();
    }
    clock.advance(150ms);
    if (!testCase.duringOwnKeys) keyboard.presses.faked = clock.now();
    const auto began = clock.now();
    auto click = keeper.begin(false, pause, {});
    ASSERT_TRUE(click);
    EXPECT_EQ(clock.now() - began, testCase.expectedWait);
  }
}

}  // namespace
}  // namespace wayfern::person_focus_keeper_test
