// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the window feedback
// and the settle around a click on the desktop target program's "Open dialog" button, over X11 and AT-SPI.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/observation/feedback/program_action_window_observations.hpp"
#include "app/computer_use/observation/settler/observation_initial_delay.hpp"
#include "app/computer_use/observation/settler/observation_settler.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

class ActionObservationOnTheDesktopTest : public AtspiReaderFixture {
 protected:
  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    lists_.emplace(*desktop_, ComputerActionApplicationLookup{});
    parts_.emplace(MacOSComputerActionWindowObservationParts{
        [this] { return std::make_unique<MacOSComputerActionWindowInventoryExecutor>(*lists_, blocking_); },
        [this] {
          return std::make_unique<MacOSComputerActionFocusObserver>(
              MacOSComputerActionFocusObserver::Parts{*client_, *desktop_, blocking_});
        },
        clock_, platform::readProcessInstanceIdentity});
    settler_.emplace(io_.get_executor(), MacOSComputerObservationSettler::Parts{*client_, *desktop_, clock_, blocking_,
                                                                                platform::readProcessInstanceIdentity,
                                                                                observationInitialDelayOfProcess});
  }
  void TearDown() override {
    settler_.reset();
    AtspiReaderFixture::TearDown();
  }

  template <typename T>
  T wait(boost::asio::awaitable<T> call) {
    auto answer = boost::asio::co_spawn(io_, std::move(call), boost::asio::use_future);
    const bool answered = posted_.runUntil(
        [&] {
          io_.poll();
          return foundation::test_support::isReady(answer);
        },
        std::chrono::seconds(20), std::chrono::milliseconds(1));
    if (!answered) throw std::runtime_error("the observation never answered");
    return answer.get();
  }

  MacOSComputerProgramWindowBinding binding() {
    return {windowID_, platform::readProcessInstanceIdentity(target_->processID()).value()};
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_{io_.get_executor()};
  foundation::BlockingExecutor blocking_{2};
  std::optional<DesktopActionWindowLists> lists_;
  std::optional<MacOSComputerActionWindowObservationParts> parts_;
  std::optional<MacOSComputerObservationSettler> settler_;
};

std::string observationDesktopText(const foundation::Json& value) { return foundation::writeJson(value).value_or("?"); }

TEST_F(ActionObservationOnTheDesktopTest, AClickThatOpensADialogIsObservedAndSettles) {
  const auto button = find("AXButton", std::nullopt, "Open dialog");
  ASSERT_TRUE(button);
  const auto target = binding();

  const auto quietBaseline = wait(MacOSComputerProgramActionWindowSnapshot::capture(*parts_, target.process.processID));
  const auto nothing = wait(MacOSComputerProgramActionWindowObservations::observe(*parts_, target, quietBaseline,
                                                                                  ComputerActionWindowPhase::afterAction));
  const auto* quiet = nothing.find("actionWindowObservation");
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(quiet->findString("status") != nullptr ? *quiet->findString("status") : "", "noMetadataChangeObserved")
      << observationDesktopText(nothing);

  const auto baseline = wait(MacOSComputerProgramActionWindowSnapshot::capture(*parts_, target.process.processID));
  wait(settler_->registerSettle(ComputerToolCallScope::debug(), target.process));
  click(*button);
  const auto settled = wait(settler_->settle(windowID_, target.process.processID, target.process.startSeconds,
                                             target.process.startMicroseconds, ComputerToolCallScope::debug(), false));
  ASSERT_TRUE(settled);
  const auto* status = settled->findString("status");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(*status, "quiet") << observationDesktopText(*settled);
  std::cerr << "settle after the click: " << observationDesktopText(*settled) << "\n";

  const auto feedback = wait(MacOSComputerProgramActionWindowObservations::observe(*parts_, target, baseline,
                                                                                   ComputerActionWindowPhase::afterAction));
  std::cerr << "feedback after the click: " << observationDesktopText(feedback) << "\n";
  const auto* observation = feedback.find("actionWindowObservation");
  ASSERT_NE(observation, nullptr);
  EXPECT_EQ(*observation->findString("status"), "changesObserved") << observationDesktopText(feedback);
  const auto* candidates = feedback.find("actionWindowCandidates");
  ASSERT_TRUE(candidates != nullptr && candidates->ifArray() != nullptr && !candidates->ifArray()->empty())
      << observationDesktopText(feedback);
  const auto& dialog = candidates->ifArray()->front();
  EXPECT_EQ(observationDesktopText(*dialog.find("changes")), R"(["new","activated"])") << observationDesktopText(feedback);
  EXPECT_EQ(*dialog.find("sameProcess"), foundation::Json(true));
  EXPECT_NE(*dialog.find("windowId"), foundation::Json(static_cast<std::int64_t>(windowID_)));
}

TEST_F(ActionObservationOnTheDesktopTest, ASettleOnAWindowThatClosesMeanwhileAnswersTargetChanged) {
  const auto opened = target_->command("dialog main confirm");
  ASSERT_TRUE(opened && opened->starts_with("ok opened confirm ")) << opened.value_or(opened.error());
  const auto dialog = static_cast<std::uint32_t>(std::stoul(opened->substr(std::string("ok opened confirm ").size())));
  const auto target = binding();
  wait(settler_->registerSettle(ComputerToolCallScope::debug(), target.process));
  auto settling = boost::asio::co_spawn(io_, settler_->settle(dialog, target.process.processID, target.process.startSeconds,
                                                              target.process.startMicroseconds, ComputerToolCallScope::debug(), false),
                                        boost::asio::use_future);
  // The settle has started (it waits at least its first 100 ms) when the dialog goes.
  posted_.runUntil([&] { io_.poll(); return false; }, std::chrono::milliseconds(20), std::chrono::milliseconds(1));
  ASSERT_TRUE(target_->expectOk("close confirm"));
  ASSERT_TRUE(posted_.runUntil([&] { io_.poll(); return foundation::test_support::isReady(settling); }, std::chrono::seconds(10),
                               std::chrono::milliseconds(1)));
  const auto settled = settling.get();
  ASSERT_TRUE(settled);
  EXPECT_EQ(*settled->findString("status"), "targetChanged") << observationDesktopText(*settled);
}

}  // namespace
}  // namespace wayfern
