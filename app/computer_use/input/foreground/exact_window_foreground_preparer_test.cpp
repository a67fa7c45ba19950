#include "app/computer_use/input/foreground/exact_window_foreground_preparer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/computer_use/input/foreground/agent_window_activation.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using PreparedCase = MacOSComputerExactWindowForegroundFailure::Case;

// Records the waits it is asked for; can cancel after a number of them.
class RecordingPause final : public MacOSComputerActionPause {
 public:
  bool pause(std::chrono::nanoseconds duration, const std::stop_token&) const override {
    waits.push_back(std::chrono::duration_cast<std::chrono::microseconds>(duration));
    if (cancelAfter != 0 && waits.size() == cancelAfter) source.request_stop();
    return !source.stop_requested();
  }
  mutable std::vector<std::chrono::microseconds> waits;
  std::size_t cancelAfter = 0;
  mutable std::stop_source source;
};

// A window manager that takes the request and never carries it out.
class IgnoringActivation final : public platform::WindowActivation {
 public:
  explicit IgnoringActivation(std::uint32_t active = 1) : active_(active) {}
  std::optional<std::uint32_t> activeWindow() override { return active_; }
  std::int32_t activateWindow(std::uint32_t) override { return 0; }

 private:
  std::uint32_t active_;
};

class ExactWindowForegroundPreparerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_.addWindow({.windowID = 10, .ownerProcessID = 500, .bounds = {0, 0, 100, 100}});
    desktop_.addWindow({.windowID = 11, .ownerProcessID = 600, .bounds = {0, 0, 100, 100}});
    ASSERT_EQ(desktop_.activateWindow(11), 0);
  }
  // The waits of a preparation over `activation` whose `cancelAfter`th pause is cancelled; it must end
  // `cancelled`.
  static std::vector<std::chrono::microseconds> waitsUntilCancelled(platform::WindowActivation& activation,
                                                                    std::size_t cancelAfter) {
    RecordingPause cancelling;
    cancelling.cancelAfter = cancelAfter;
    const MacOSComputerExactWindowForegroundPreparer preparer(activation, cancelling);
    const auto stopped = preparer.prepare(10, 500, cancelling.source.get_token());
    EXPECT_FALSE(stopped);
    if (!stopped) {
      EXPECT_EQ(stopped.error().kind, PreparedCase::cancelled);
    }
    return cancelling.waits;
  }

  platform::SimulatedDesktop desktop_;
  RecordingPause pause_;
};

TEST_F(ExactWindowForegroundPreparerTest, ActivatesTheWindowAndLetsItSettle) {
  using std::chrono::milliseconds;
  const MacOSComputerExactWindowForegroundPreparer preparer(desktop_, pause_);
  // The manager carries the request out before the first look: no look pause, then the settle after an
  // activation.
  ASSERT_TRUE(preparer.prepare(10, 500, pause_.source.get_token()));
  EXPECT_EQ(desktop_.activeWindow(), 10u);
  EXPECT_EQ(pause_.waits, (std::vector<std::chrono::microseconds>{milliseconds(100)}));
  // Already active: nothing asked, the shorter settle.
  ASSERT_TRUE(preparer.prepare(10, 500, pause_.source.get_token()));
  EXPECT_EQ(pause_.waits, (std::vector<std::chrono::microseconds>{milliseconds(100), milliseconds(50)}));

  // Cancelled during the settle: the preparation says so.
  EXPECT_EQ(waitsUntilCancelled(desktop_, 1), (std::vector<std::chrono::microseconds>{milliseconds(50)}));
}

TEST_F(ExactWindowForegroundPreparerTest, ReportsARefusedRequestATimeOutAndCancellation) {
  desktop_.failNextCalls(platform::SimulatedDesktopOperation::activateWindow, 77);
  const MacOSComputerExactWindowForegroundPreparer preparer(desktop_, pause_);
  const auto refused = preparer.prepare(10, 500, pause_.source.get_token());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, PreparedCase::activationMessageRejected);
  EXPECT_EQ(refused.error().code, 77);
  desktop_.failNextCalls(platform::SimulatedDesktopOperation::activateWindow,
                         MacOSComputerAgentWindowActivation::kTakenOverByUserStatus);
  const auto takenOver = preparer.prepare(10, 500, pause_.source.get_token());
  ASSERT_FALSE(takenOver);
  EXPECT_EQ(takenOver.error().kind, PreparedCase::takenOverByUser);

  IgnoringActivation ignoring;
  const MacOSComputerExactWindowForegroundPreparer waiting(ignoring, pause_);
  const auto timedOut = waiting.prepare(10, 500, pause_.source.get_token());
  ASSERT_FALSE(timedOut);
  EXPECT_EQ(timedOut.error().kind, PreparedCase::activationPostconditionTimedOut);
  EXPECT_EQ(timedOut.error().evidence, (ComputerApplicationActivationEvidence{true, 40, 500, false, std::nullopt}));
  // 40 looks, the first at once: 39 pauses between them.
  EXPECT_EQ(pause_.waits.size(), 39u);
  EXPECT_EQ(pause_.waits.front(), std::chrono::milliseconds(10));

  EXPECT_EQ(waitsUntilCancelled(ignoring, 3).size(), 3u);
}

TEST_F(ExactWindowForegroundPreparerTest, ATimedOutActivationNamesTheApplicationLeftInFront) {
  desktop_.addWindow({.windowID = 12, .ownerProcessID = 500, .bounds = {0, 0, 100, 100}});
  struct Case {
    std::string name;
    std::uint32_t leftActive;
    ComputerApplicationActivationEvidence evidence;
  };
  const std::vector<Case> cases = {
      {"another application's window", 11, {true, 40, 500, false, 600}},
      {"another window of the target's application", 12, {true, 40, 500, true, 500}},
      {"a window the list does not hold", 99, {true, 40, 500, false, std::nullopt}},
  };
  for (const auto& left : cases) {
    SCOPED_TRACE(left.name);
    IgnoringActivation manager(left.leftActive);
    MacOSComputerAgentWindowActivation agent(manager, desktop_, 999);
    const MacOSComputerExactWindowForegroundPreparer preparer(agent, pause_);
    const auto timedOut = preparer.prepare(10, 500, pause_.source.get_token());
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(timedOut.error().kind, PreparedCase::activationPostconditionTimedOut);
    EXPECT_EQ(timedOut.error().evidence, left.evidence);
  }
}

TEST_F(ExactWindowForegroundPreparerTest, APointerTargetIsGivenUpToFourSettlingPauses) {
  const MacOSComputerExactWindowForegroundPreparer preparer(desktop_, pause_);
  int checks = 0;
  ASSERT_TRUE(preparer.prepareForPointer(10, 500, [&] { return ++checks == 3; }, pause_.source.get_token()));
  EXPECT_EQ(checks, 3);
  ASSERT_TRUE(preparer.prepareForPointer(10, 500, [] { return false; }, pause_.source.get_token()));
  std::size_t settles = 0;
  for (const auto wait : pause_.waits) settles += wait == std::chrono::milliseconds(100) ? 1 : 0;
  EXPECT_EQ(settles, 2u + 4u);
}

}  // namespace
}  // namespace wayfern
