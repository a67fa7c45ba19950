#include "app/computer_use/input/foreground/agent_window_activation.hpp"

#include <gtest/gtest.h>

#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

constexpr std::int32_t kOurs = 100;
constexpr std::uint32_t kConversation = 1;
constexpr std::uint32_t kTarget = 10;
constexpr std::uint32_t kTargetDialog = 11;
constexpr std::uint32_t kOther = 20;
constexpr auto kRefused = MacOSComputerAgentWindowActivation::kTakenOverByUserStatus;

class AgentWindowActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_.addWindow({.windowID = kConversation, .ownerProcessID = kOurs, .bounds = {0, 0, 100, 100}});
    desktop_.addWindow({.windowID = kTarget, .ownerProcessID = 500, .bounds = {0, 0, 100, 100}});
    desktop_.addWindow({.windowID = kTargetDialog, .ownerProcessID = 500, .bounds = {0, 0, 50, 50}});
    desktop_.addWindow({.windowID = kOther, .ownerProcessID = 600, .bounds = {0, 0, 100, 100}});
    // The person sent their message from the conversation window.
    ASSERT_EQ(desktop_.activateWindow(kConversation), 0);
  }
  // The person (or another application) moves the focus: not through the agent's activations.
  void focusMovesTo(std::uint32_t windowID) { ASSERT_EQ(desktop_.activateWindow(windowID), 0); }

  platform::SimulatedDesktop desktop_;
  MacOSComputerAgentWindowActivation activations_{desktop_, desktop_, kOurs};
};

TEST_F(AgentWindowActivationTest, TheFirstActivationOfATurnTakesTheTargetOverOurWindow) {
  EXPECT_EQ(activations_.activateWindow(kTarget), 0);
  EXPECT_EQ(desktop_.activeWindow(), kTarget);
  // The target's own windows and other applications' windows the agent moves on to.
  focusMovesTo(kTargetDialog);
  EXPECT_EQ(activations_.activateWindow(kOther), 0);
  EXPECT_EQ(activations_.activateWindow(kTarget), 0);
  EXPECT_EQ(desktop_.activeWindow(), kTarget);
}

TEST_F(AgentWindowActivationTest, OnceThePersonClickedOurWindowNoActivationOfTheTurnTakesItFromThem) {
  ASSERT_EQ(activations_.activateWindow(kTarget), 0);
  focusMovesTo(kConversation);
  EXPECT_EQ(activations_.activateWindow(kTarget), kRefused);
  EXPECT_EQ(activations_.activateWindow(kOther), kRefused);
  EXPECT_EQ(desktop_.activeWindow(), kConversation);
  // Moving on to another application leaves the takeover standing for the turn.
  focusMovesTo(kOther);
  EXPECT_EQ(activations_.activateWindow(kTarget), kRefused);
  EXPECT_EQ(desktop_.activeWindow(), kOther);
  // Our own windows may still be given the focus.
  EXPECT_EQ(activations_.activateWindow(kConversation), 0);
  EXPECT_EQ(desktop_.activeWindow(), kConversation);

  // The person's next message starts a turn that may work in the foreground again.
  activations_.endTurn();
  EXPECT_EQ(activations_.activateWindow(kTarget), 0);
  EXPECT_EQ(desktop_.activeWindow(), kTarget);
}

TEST_F(AgentWindowActivationTest, InputToAWindowFoundInFrontCountsAsTheAgentsForeground) {
  focusMovesTo(kTarget);
  activations_.inputGoesTo(kTarget);
  focusMovesTo(kConversation);
  EXPECT_EQ(activations_.activateWindow(kTarget), kRefused);
  EXPECT_EQ(desktop_.activeWindow(), kConversation);
}

TEST_F(AgentWindowActivationTest, OurWindowTheAgentGaveTheFocusBackToIsNoTakeover) {
  ASSERT_EQ(activations_.activateWindow(kTarget), 0);
  ASSERT_EQ(activations_.activateWindow(kConversation), 0);
  EXPECT_EQ(activations_.activateWindow(kTarget), 0);
  EXPECT_EQ(desktop_.activeWindow(), kTarget);
}

TEST_F(AgentWindowActivationTest, ARefusedActivationOfTheDesktopStartsNoTakeover) {
  desktop_.failNextCalls(platform::SimulatedDesktopOperation::activateWindow, 77);
  EXPECT_EQ(activations_.activateWindow(kTarget), 77);
  // No window of the turn was put in front yet: our window is where the person left it.
  EXPECT_EQ(activations_.activateWindow(kTarget), 0);
}

}  // namespace
}  // namespace wayfern
