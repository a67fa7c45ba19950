// Target window liveness on the virtual clock: presence readings and closure proofs as scripted
// answers of the two readers (in-process interfaces), and the presence reader itself over the
// simulated accessibility trees.
#include "app/computer_use/observation/liveness/target_window_liveness.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <deque>
#include <functional>

#include "app/computer_use/accessibility_enablement/testing/enablement_driving.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::liveness_test {
namespace {

using Observation = AccessibilityObservationFailure;
using LivenessCase = ComputerTargetWindowLivenessFailure::Case;
using Presence = std::expected<void, AccessibilityObservationFailure>;

constexpr WindowIdentity kTarget{40, 900};

// The presence readings in order; the last one repeats.
class ScriptedPresence final : public ComputerTargetWindowAccessibilityPresenceReading {
 public:
  explicit ScriptedPresence(std::deque<Presence> answers) : answers_(std::move(answers)) {}
  boost::asio::awaitable<Presence> readPresence(WindowIdentity identity) override {
    EXPECT_EQ(identity, kTarget);
    ++readings;
    const auto answer = answers_.front();
    if (answers_.size() > 1) answers_.pop_front();
    co_return answer;
  }
  int readings = 0;

 private:
  std::deque<Presence> answers_;
};

// A proof that exists from `storedAt` on, when it is set.
class ScriptedProofs final : public ComputerTargetWindowClosureProofReading {
 public:
  explicit ScriptedProofs(const foundation::Clock& clock) : clock_(clock) {}
  boost::asio::awaitable<bool> hasClosureProof(WindowIdentity identity) override {
    EXPECT_EQ(identity, kTarget);
    ++reads;
    co_return storedAt && clock_.now() >= *storedAt;
  }
  std::optional<foundation::Clock::TimePoint> storedAt;
  int reads = 0;

 private:
  const foundation::Clock& clock_;
};

Presence missing(WindowIdentity identity) { return std::unexpected(Observation(Observation::targetElementMissing{identity})); }

class LivenessTest : public ::testing::Test {
 protected:
  struct Answered {
    ComputerTargetWindowLivenessOutcome outcome;
    std::chrono::milliseconds elapsed{};
  };

  Answered ask(ScriptedPresence& presence) {
    MacOSComputerTargetWindowLivenessExecutor executor(driving_.io.get_executor(), driving_.clock, proofs_, presence);
    const auto started = driving_.clock.now();
    auto outcome = driving_.runToEnd(executor.execute(kTarget));
    return {outcome, std::chrono::duration_cast<std::chrono::milliseconds>(driving_.clock.now() - started)};
  }

  void SetUp() override { driving_.step = std::chrono::milliseconds(1); }

  testing::EnablementDriving driving_;
  ScriptedProofs proofs_{driving_.clock};
};

TEST_F(LivenessTest, AWindowTheTreeNoLongerListsIsClosedAtOnce) {
  ScriptedPresence presence({missing(kTarget)});
  const auto answered = ask(presence);
  EXPECT_EQ(answered.outcome, ComputerTargetWindowLivenessOutcome(false));
  EXPECT_EQ(answered.elapsed, std::chrono::milliseconds(0));
  EXPECT_EQ(proofs_.reads, 0);
}

TEST_F(LivenessTest, AProofThatArrivesDuringTheSettlementCloses) {
  ScriptedPresence presence({Presence{}});
  proofs_.storedAt = driving_.clock.now() + std::chrono::milliseconds(100);
  const auto answered = ask(presence);
  EXPECT_EQ(answered.outcome, ComputerTargetWindowLivenessOutcome(false));
  EXPECT_GE(answered.elapsed, std::chrono::milliseconds(100));
  EXPECT_LE(answered.elapsed, std::chrono::milliseconds(125));
  EXPECT_EQ(presence.readings, 1);
}

TEST_F(LivenessTest, WithoutAProofTheSecondReadingDecides) {
  const WindowIdentity other{41, 900};
  struct Case {
    std::string name;
    std::deque<Presence> readings;
    ComputerTargetWindowLivenessOutcome outcome;
  };
  const auto failure = [](LivenessCase kind, std::int64_t count = 0) {
    return ComputerTargetWindowLivenessOutcome(
        std::unexpected(ComputerTargetWindowLivenessFailure{.kind = kind, .identity = kTarget, .count = count}));
  };
  const std::vector<Case> cases = {
      {"still listed", {Presence{}}, true},
      {"gone during the wait", {Presence{}, missing(kTarget)}, false},
      {"not trusted", {std::unexpected(Observation(Observation::permissionDenied{}))},
       failure(LivenessCase::closureAccessibilityPermissionDenied)},
      {"two elements with its number", {Presence{}, std::unexpected(Observation(Observation::multipleTargetElements{kTarget, 2}))},
       failure(LivenessCase::closureAccessibilityAmbiguous, 2)},
      {"windows that could not be read", {std::unexpected(Observation(Observation::windowEnumerationIncomplete{kTarget, {}}))},
       failure(LivenessCase::closureAccessibilityEnumerationIncomplete)},
      {"another window missing", {missing(other)}, failure(LivenessCase::closureAccessibilityQueryUnavailable)},
      {"an attribute that could not be read", {std::unexpected(Observation(Observation::appSandboxEnabled{}))},
       failure(LivenessCase::closureAccessibilityQueryUnavailable)},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScriptedPresence presence(testCase.readings);
    const auto answered = ask(presence);
    EXPECT_EQ(answered.outcome, testCase.outcome);
    EXPECT_EQ(answered.elapsed, std::chrono::milliseconds(750));
    EXPECT_EQ(presence.readings, 2);
  }
}

TEST_F(LivenessTest, AStoredProofWinsOnTheFirstPollEvenWithoutTrust) {
  ScriptedPresence presence({std::unexpected(Observation(Observation::permissionDenied{}))});
  proofs_.storedAt = driving_.clock.now();
  const auto answered = ask(presence);
  EXPECT_EQ(answered.outcome, ComputerTargetWindowLivenessOutcome(false));
  EXPECT_EQ(answered.elapsed, std::chrono::milliseconds(0));
  EXPECT_EQ(proofs_.reads, 1);
}

TEST_F(LivenessTest, AZeroSettlementStillReadsTheProofOnce) {
  ScriptedPresence presence({Presence{}});
  MacOSComputerTargetWindowLivenessExecutor executor(driving_.io.get_executor(), driving_.clock, proofs_, presence,
                                                     std::chrono::milliseconds(0));
  EXPECT_EQ(driving_.runToEnd(executor.execute(kTarget)), ComputerTargetWindowLivenessOutcome(true));
  EXPECT_EQ(proofs_.reads, 1);
}

TEST_F(LivenessTest, ACancelledWaitGivesNoAnswer) {
  ScriptedPresence presence({Presence{}});
  MacOSComputerTargetWindowLivenessExecutor executor(driving_.io.get_executor(), driving_.clock, proofs_, presence);
  boost::asio::cancellation_signal cancel;
  auto asking = executor.execute(kTarget);
  auto future = boost::asio::co_spawn(driving_.strand, std::move(asking),
                                      boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  driving_.driveUntil(future, driving_.clock.now() + std::chrono::milliseconds(100));
  cancel.emit(boost::asio::cancellation_type::terminal);
  EXPECT_FALSE(driving_.finish(future).has_value());
  EXPECT_EQ(presence.readings, 1);
}

TEST(LivenessPresenceReader, TheOwnersTreeTellsWhetherTheWindowIsThere) {
  testing::EnablementDriving driving;
  platform::SimulatedDesktop desktop(&driving.clock);
  platform::SimulatedWindow shown;
  shown.windowID = kTarget.windowID;
  shown.ownerProcessID = kTarget.processID;
  shown.bounds = {0, 0, 100, 100};
  desktop.addWindow(shown);
  platform::SimulatedAccessibility accessibility(&driving.clock, &desktop);
  const auto application = accessibility.addApplication(kTarget.processID);
  const auto window = accessibility.addWindowElement(kTarget.processID, kTarget.windowID);
  accessibility.setAttribute(application, "AXWindows", platform::AccessibilityValue::elements({window}));
  foundation::BlockingExecutor blocking(1);
  MacOSComputerTargetWindowAccessibilityPresenceReader reader(AXWindowElementLocator(accessibility), blocking);

  EXPECT_TRUE(driving.runToEnd(reader.readPresence(kTarget)));
  EXPECT_EQ(accessibility.messagingTimeout(application), std::chrono::milliseconds(500));
  accessibility.setAttribute(application, "AXWindows", platform::AccessibilityValue::elements({}));
  const auto gone = driving.runToEnd(reader.readPresence(kTarget));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), Observation(Observation::targetElementMissing{kTarget}));
}

}  // namespace
}  // namespace wayfern::liveness_test
