#include "app/companion/target_window/macos_companion_target_window_zurirevi.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/companion/target_window/testing/target_window_world.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace target_window_zurirevi_test {

using namespace target_window_testing;
using Intent = CompanionTargetWindowGeometryIntent;
using Failure = CompanionTargetWindowGeometryOperationFailure;
using Outcome = std::expected<CompanionTargetWindowGeometryAcknowledgement, Failure>;
using platform::AccessibilityError;
using platform::SimulatedAccessibilityCall;

struct OperatorWorld : TargetWindowWorld {
  explicit OperatorWorld(std::expected<DesktopTopology, DisplayTopologyError> topologyAnswer = singleDisplayTopology())
      : topology(std::move(topologyAnswer)) {
    auto made = MacOSCompanionTargetWindowZurirevi::make(
        [this]() -> boost::asio::awaitable<std::expected<DesktopTopology, DisplayTopologyError>> { co_return topology; },
        1.0, attachment.gate,
        access());
    EXPECT_TRUE(made);
    zurirevi = std::move(*made);
  }
  Outcome perform(const CompanionTargetWindowGeometryOperation& operation) {
    return run(zurirevi->performGeometryOperation(operation));
  }
  // A window element that keeps its own frame attributes, so a test can script what a write does.
  platform::AccessibilityElement scriptedWindowElement() {
    auto element = accessibility.addElement(kTarget.processID, "AXWindow");
    accessibility.setWindowNumber(element, kTarget.windowID);
    accessibility.setAttribute(element, "AXPosition", platform::AccessibilityValue::point({kTargetBounds.x, kTargetBounds.y}), true);
    accessibility.setAttribute(element, "AXSize",
                               platform::AccessibilityValue::size({kTargetBounds.width, kTargetBounds.height}), true);
    accessibility.setAttribute(application, "AXWindows", platform::AccessibilityValue::elements({element}));
    return element;
  }
  std::size_t writes() const { return accessibility.callCount(SimulatedAccessibilityCall::setAttributeValue); }
  platform::DesktopRect bounds() const { return desktop.window(kTarget.windowID)->bounds; }

  std::expected<DesktopTopology, DisplayTopologyError> topology;
  std::unique_ptr<MacOSCompanionTargetWindowZurirevi> zurirevi;
};

TEST(MacOSCompanionTargetWindowZurirevi, WritesAtMostOneComponentAfterItsPreconditionAndReadsTheFrameBack) {
  struct Case {
    const char* name;
    std::function<void(OperatorWorld&)> arrange;
    Intent intent;
    AppKitGlobalRect expected;
    AppKitGlobalRect requested;
    // The frame acknowledged, else the failure.
    std::expected<AppKitGlobalRect, Failure> answer;
    std::size_t writes;
    platform::DesktopRect boundsAfter;
  };
  const auto unchanged = [](OperatorWorld&) {};
  const Case cases[] = {
      {"a width reservation resizes only", unchanged, Intent::reserveWidth, kTargetFrame, rect(100, 300, 500, 700),
       rect(100, 300, 500, 700), 1, {100, 80, 500, 700}},
      {"a position reservation moves only; the written position is top-left", unchanged, Intent::reservePosition,
       kTargetFrame, rect(40, 300, 900, 700), rect(40, 300, 900, 700), 1, {40, 80, 900, 700}},
      {"moved by 2 points since the snapshot", [](OperatorWorld& w) { w.desktop.moveWindow(kTarget.windowID, {102, 80}); },
       Intent::reserveWidth, kTargetFrame, rect(100, 300, 500, 700),
       std::unexpected(Failure::frameChanged{kTargetFrame, rect(102, 300, 900, 700)}), 0, {102, 80, 900, 700}},
      {"moved by exactly the tolerance", [](OperatorWorld& w) { w.desktop.moveWindow(kTarget.windowID, {101, 80}); },
       Intent::reserveWidth, kTargetFrame, rect(100, 300, 500, 700), rect(101, 300, 500, 700), 1, {101, 80, 500, 700}},
      {"a move that also resizes writes nothing", unchanged, Intent::moveWindowGroup, kTargetFrame,
       rect(300, 300, 600, 700),
       std::unexpected(Failure::compoundFrameMutationUnsupported{kTargetFrame, rect(300, 300, 600, 700)}), 0,
       kTargetBounds},
      {"the requested frame within the tolerance writes nothing", unchanged, Intent::moveWindowGroup, kTargetFrame,
       rect(100.5, 299.5, 900.5, 700), kTargetFrame, 0, kTargetBounds},
      {"a position restoration restores x only", unchanged, Intent::restorePosition, rect(100, 300, 10, 10),
       rect(20, 999, 10, 10), rect(20, 300, 900, 700), 1, {20, 80, 900, 700}},
      {"a width restoration keeps the current origin and height", unchanged, Intent::restoreWidth,
       rect(0, 0, 900, 10), rect(0, 0, 1200, 10), rect(100, 300, 1200, 700), 1, {100, 80, 1200, 700}},
      {"a width restoration of a window resized meanwhile", unchanged, Intent::restoreWidth, rect(0, 0, 500, 700),
       rect(0, 0, 900, 700), std::unexpected(Failure::restoreWidthPreconditionMismatch{500, 900, kTargetFrame}), 0,
       kTargetBounds},
      {"a position restoration of a window moved meanwhile", unchanged, Intent::restorePosition,
       rect(40, 300, 900, 700), rect(100, 300, 900, 700),
       std::unexpected(Failure::restorePositionPreconditionMismatch{{{40, 300}}, {{100, 300}}, kTargetFrame}), 0,
       kTargetBounds},
      {"a write the window manager ignores",
       [](OperatorWorld& w) {
         const auto scripted = w.scriptedWindowElement();
         w.accessibility.setWriteEffect(scripted, "AXSize", [](const auto&) { return platform::AccessibilityResult<void>{}; });
       },
       Intent::reserveWidth, kTargetFrame, rect(100, 300, 500, 700),
       std::unexpected(Failure::postconditionMismatch{rect(100, 300, 500, 700), kTargetFrame}), 1, kTargetBounds},
      {"a window manager that clamps the size: the read-back shows what it applied",
       [](OperatorWorld& w) {
         const auto scripted = w.scriptedWindowElement();
         w.accessibility.setWriteEffect(scripted, "AXSize", [&w, scripted](const auto&) {
           w.accessibility.setAttribute(scripted, "AXSize", platform::AccessibilityValue::size({600, 700}), true);
           w.desktop.resizeWindow(kTarget.windowID, 600, 700);
           return platform::AccessibilityResult<void>{};
         });
       },
       Intent::reserveWidth, kTargetFrame, rect(100, 300, 500, 700),
       std::unexpected(Failure::postconditionMismatch{rect(100, 300, 500, 700), rect(100, 300, 600, 700)}), 1,
       {100, 80, 600, 700}},
      {"a window manager that applies the write a little later, then announces it",
       [](OperatorWorld& w) {
         const auto scripted = w.scriptedWindowElement();
         w.accessibility.setWriteEffect(scripted, "AXSize", [&w, scripted](const auto&) {
           auto later = std::make_shared<boost::asio::steady_timer>(w.io, std::chrono::milliseconds(5));
           later->async_wait([&w, scripted, later](const boost::system::error_code&) {
             w.accessibility.setAttribute(scripted, "AXSize", platform::AccessibilityValue::size({500, 700}), true);
             w.desktop.resizeWindow(kTarget.windowID, 500, 700);
           });
           return platform::AccessibilityResult<void>{};
         });
       },
       Intent::reserveWidth, kTargetFrame, rect(100, 300, 500, 700), rect(100, 300, 500, 700), 1,
       {100, 80, 500, 700}},
      {"a write the target refuses",
       [](OperatorWorld& w) { w.accessibility.failNextCalls(SimulatedAccessibilityCall::setAttributeValue, AccessibilityError::cannotComplete); },
       Intent::reserveWidth, kTargetFrame, rect(100, 300, 500, 700),
       std::unexpected(Failure::attributeWrite{kTarget, CompanionTargetGeometryAttribute::size,
                                               AccessibilityFailureCode::Case::cannotComplete}),
       1, kTargetBounds},
      {"the window's element answers for another window",
       [](OperatorWorld& w) { w.accessibility.setAttribute(w.application, "AXWindows", platform::AccessibilityValue::elements({})); },
       Intent::reserveWidth, kTargetFrame, rect(100, 300, 500, 700),
       std::unexpected(Failure::accessibility{AccessibilityObservationFailure::targetElementMissing{kTarget}}), 0,
       kTargetBounds},
      {"the gate revoked", [](OperatorWorld& w) { w.attachment.gate->revoke(CompanionAttachmentRevocationReason::userClosed); },
       Intent::reserveWidth, kTargetFrame, rect(100, 300, 500, 700),
       std::unexpected(Failure::executionGate{
           CompanionAttachmentExecutionGateFailure::revoked{CompanionAttachmentRevocationReason::userClosed}}),
       0, kTargetBounds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OperatorWorld world;
    c.arrange(world);
    const auto operation = world.attachment.operation(c.intent, c.expected, c.requested);
    const auto outcome = world.perform(operation);
    if (c.answer) {
      ASSERT_TRUE(outcome) << outcome.error().value.index();
      EXPECT_EQ(*outcome, CompanionTargetWindowGeometryAcknowledgement::answering(operation, *c.answer));
      EXPECT_TRUE(outcome->validate(operation));
    } else {
      EXPECT_EQ(outcome, std::unexpected(c.answer.error()));
    }
    EXPECT_EQ(world.writes(), c.writes);
    EXPECT_EQ(world.bounds(), c.boundsAfter);
  }
}

TEST(MacOSCompanionTargetWindowZurirevi, KeepsTheWindowsElementAndLocatesItAgainOnlyWhenItNoLongerProvesToBeTheWindow) {
  struct Case {
    const char* name;
    // Between the first operation and the second.
    std::function<void(OperatorWorld&)> change;
    std::expected<AppKitGlobalRect, Failure> answer;
    // Reads of the application's window list by the second operation.
    std::size_t windowListReads;
    // The operator's observers of the window afterwards (the kept element listens to it).
    std::size_t windowObservers;
  };
  const auto reserved = rect(100, 300, 500, 700);
  const auto narrower = rect(100, 300, 400, 700);
  const Case cases[] = {
      {"the same element", [](OperatorWorld&) {}, narrower, 0, 1},
      {"the target rebuilt the window's element",
       [](OperatorWorld& w) {
         const auto rebuilt = w.accessibility.changeIdentity(w.window);
         w.accessibility.setAttribute(w.application, "AXWindows", platform::AccessibilityValue::elements({rebuilt}));
       },
       narrower, 1, 1},
      {"the window's element is gone and the application lists no window",
       [](OperatorWorld& w) {
         w.accessibility.destroyElement(w.window);
         w.accessibility.setAttribute(w.application, "AXWindows", platform::AccessibilityValue::elements({}));
       },
       std::unexpected(Failure::accessibility{AccessibilityObservationFailure::targetElementMissing{kTarget}}), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OperatorWorld world;
    const auto observersBefore = world.desktop.windowObserverCount();
    ASSERT_TRUE(world.perform(world.attachment.operation(Intent::reserveWidth, kTargetFrame, reserved)));
    c.change(world);
    const auto listed = world.accessibility.attributeReadCount(world.application, "AXWindows");
    const auto operation = world.attachment.operation(Intent::reserveWidth, reserved, narrower);
    const auto outcome = world.perform(operation);
    if (c.answer) {
      ASSERT_TRUE(outcome) << outcome.error().value.index();
      EXPECT_EQ(outcome->appliedFrame, *c.answer);
    } else {
      EXPECT_EQ(outcome, std::unexpected(c.answer.error()));
    }
    EXPECT_EQ(world.accessibility.attributeReadCount(world.application, "AXWindows") - listed, c.windowListReads);
    EXPECT_EQ(world.desktop.windowObserverCount() - observersBefore, c.windowObservers);
  }
}

TEST(MacOSCompanionTargetWindowZurirevi, FailsBeforeReadingWhenTheTopologyCannotBeLoadedOrTheTaskIsCancelled) {
  OperatorWorld withoutDisplays(std::unexpected(DisplayTopologyError::noDisplays{}));
  const auto op = withoutDisplays.attachment.operation(Intent::reserveWidth, kTargetFrame, rect(100, 300, 500, 700));
  EXPECT_EQ(withoutDisplays.perform(op), std::unexpected(Failure::topology{DisplayTopologyError::noDisplays{}}));
  EXPECT_EQ(withoutDisplays.accessibility.callCount(SimulatedAccessibilityCall::copyAttributeValue), 0u);

  // Cancelled while the topology loads: the operation stops before it reads the window.
  // The load ends only by the cancellation, however slowly the machine runs the steps around it.
  OperatorWorld cancelledWorld;
  bool loading = false;
  cancelledWorld.zurirevi = std::move(*MacOSCompanionTargetWindowZurirevi::make(
      [&cancelledWorld, &loading]() -> boost::asio::awaitable<std::expected<DesktopTopology, DisplayTopologyError>> {
        boost::asio::steady_timer never(cancelledWorld.io, std::chrono::hours(1));
        loading = true;
        co_await never.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        co_return singleDisplayTopology();
      },
      1.0, cancelledWorld.attachment.gate,
      cancelledWorld.access()));
  boost::asio::cancellation_signal cancel;
  auto outcome = foundation::testing::futureOfAwaitable(
      cancelledWorld.io.get_executor(),
      cancelledWorld.zurirevi->performGeometryOperation(
          cancelledWorld.attachment.operation(Intent::reserveWidth, kTargetFrame, rect(100, 300, 500, 700))),
      cancel.slot());
  while (!loading && cancelledWorld.io.run_one() > 0) {
  }
  ASSERT_TRUE(loading) << "the operation never asked for the topology";
  cancel.emit(boost::asio::cancellation_type::terminal);
  const auto limit = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
  while (!foundation::test_support::isReady(outcome) && std::chrono::steady_clock::now() < limit) {
    cancelledWorld.io.run_one_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(foundation::test_support::isReady(outcome));
  EXPECT_EQ(outcome.get(), std::unexpected(Failure::cancelled{}));
  EXPECT_EQ(cancelledWorld.writes(), 0u);
}

TEST(MacOSCompanionTargetWindowZurirevi, RefusesAToleranceThatIsNegativeOrNotFinite) {
  TargetWindowWorld world;
  const auto loader = []() -> boost::asio::awaitable<std::expected<DesktopTopology, DisplayTopologyError>> {
    co_return singleDisplayTopology();
  };
  const double refused[] = {-1.0, -0.001, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (const double tolerance : refused) {
    SCOPED_TRACE(tolerance);
    const auto made = MacOSCompanionTargetWindowZurirevi::make(
        loader, tolerance, world.attachment.gate,
        world.access());
    ASSERT_FALSE(made);
    const auto* invalid =
        std::get_if<MacOSCompanionTargetWindowZurireviConfigurationFailure::frameToleranceInvalid>(&made.error().value);
    ASSERT_NE(invalid, nullptr);
    EXPECT_TRUE(std::isnan(tolerance) ? std::isnan(invalid->tolerance) : invalid->tolerance == tolerance);
  }
  for (const double tolerance : {0.0, -0.0, 1.0}) {
    EXPECT_TRUE(MacOSCompanionTargetWindowZurirevi::make(
        loader, tolerance, world.attachment.gate,
        world.access()));
  }
}

TEST(MacOSCompanionTargetWindowZurirevi, MovesAWindowOfThisApplicationOnTheMainContextWithinItsScreen) {
  constexpr WindowIdentity kOwnWindow{31, kOwnProcess};
  struct Case {
    const char* name;
    Intent intent;
    AppKitGlobalRect requested;
    std::expected<AppKitGlobalRect, Failure> answer;
  };
  const Case cases[] = {
      {"a group move partly off the screen is kept on it", Intent::moveWindowGroup, rect(1500, 200, 800, 600),
       rect(1120, 200, 800, 600)},
      {"a width reservation is not constrained", Intent::reserveWidth, rect(100, 200, 400, 600), rect(100, 200, 400, 600)},
      {"a move that also resizes", Intent::reservePosition, rect(0, 0, 10, 10),
       std::unexpected(Failure::compoundFrameMutationUnsupported{rect(100, 200, 800, 600), rect(0, 0, 10, 10)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TargetWindowAttachment attachment(kOwnWindow);
    OperatorWorld world;
    world.zurirevi = std::move(*MacOSCompanionTargetWindowZurirevi::make(
        [] () -> boost::asio::awaitable<std::expected<DesktopTopology, DisplayTopologyError>> { co_return singleDisplayTopology(); },
        1.0, attachment.gate,
        world.access()));
    world.local.frames[kOwnWindow.windowID] = rect(100, 200, 800, 600);
    const auto op = attachment.operation(c.intent, rect(100, 200, 800, 600), c.requested);
    const auto outcome = world.perform(op);
    if (c.answer) {
      ASSERT_TRUE(outcome) << outcome.error().value.index();
      EXPECT_EQ(outcome->appliedFrame, *c.answer);
    } else {
      EXPECT_EQ(outcome, std::unexpected(c.answer.error()));
      EXPECT_EQ(world.local.writes, 0);
    }
    EXPECT_EQ(world.accessibility.callCount(SimulatedAccessibilityCall::copyAttributeValue), 0u);
  }
  TargetWindowAttachment closed(kOwnWindow);
  OperatorWorld world;
  world.zurirevi = std::move(*MacOSCompanionTargetWindowZurirevi::make(
      [] () -> boost::asio::awaitable<std::expected<DesktopTopology, DisplayTopologyError>> { co_return singleDisplayTopology(); },
      1.0, closed.gate, world.access()));
  EXPECT_EQ(world.perform(closed.operation(Intent::reserveWidth, rect(0, 0, 1, 1), rect(0, 0, 2, 1))),
            std::unexpected(Failure::localTargetWindowUnavailable{kOwnWindow}));
}

}  // namespace target_window_zurirevi_test
}  // namespace wayfern
