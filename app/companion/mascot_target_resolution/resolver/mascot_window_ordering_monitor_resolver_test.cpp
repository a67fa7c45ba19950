// The window-ordering monitor inside the real target resolver, with the real eligibility policy, the
// real order query and the workspace sources over the simulated desktop: what reaches the resolver's
// event stream while windows move without any application being activated.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolver_world.hpp"

namespace wayfern::ordering_monitor_resolver_test {
namespace {

using namespace testing;
using std::chrono_literals::operator""ms;
using Names = std::vector<std::string>;
using Event = MascotTargetResolutionEvent;

constexpr std::int32_t kTerminal = 900;
constexpr WindowIdentity kTerminalWindow{31, kTerminal};

// The editor is frontmost and resolved; the browser's and the terminal's windows stand behind it on the
// display under the pointer.
class MascotWindowOrderingMonitorInResolverTest : public MascotResolverWorld {
 protected:
  void SetUp() override {
    MascotResolverWorld::SetUp();
    addWindow(kTerminalWindow.windowID, kTerminal, {500, 300, 800, 600});
    addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
    desktop->raiseWindow(kEditorWindow.windowID);
    startReading();
    ASSERT_EQ(eventNames(), (Names{"evaluating", "resolved"}));
    published = eventCount();
  }
  Names namesSince() const { return eventNamesFrom(published); }
  std::size_t listReads() const { return desktop->callCount(platform::SimulatedDesktopOperation::copyOnScreenWindowList); }

  std::size_t published = 0;
};

TEST_F(MascotWindowOrderingMonitorInResolverTest, AStableDesktopPublishesNothingAndATickReadsTheOrderOnce) {
  const auto readsBefore = listReads();
  const auto freshBefore = delayedOrder.freshCalls();
  advance(1000ms);
  EXPECT_TRUE(namesSince().empty());
  EXPECT_EQ(delayedOrder.freshCalls(), freshBefore) << "a tick made a second reading on a stable desktop";
  EXPECT_LE(listReads() - readsBefore, 20u);
  EXPECT_GE(listReads() - readsBefore, 19u);
}

TEST_F(MascotWindowOrderingMonitorInResolverTest, AWindowDraggedInFrontIsAdoptedOnceTheReadingsAgree) {
  // The browser's window comes in front without the browser being activated; while the drag goes on the
  // stacking under the pointer keeps changing between a tick's two readings.
  bool dragging = true;
  bool browserOnTop = true;
  delayedOrder.onRead = [&](bool fresh) {
    if (!dragging || !fresh) return;
    browserOnTop = !browserOnTop;
    desktop->raiseWindow(browserOnTop ? kBrowserWindow.windowID : kTerminalWindow.windowID);
  };
  desktop->raiseWindow(kBrowserWindow.windowID);
  advance(500ms);
  EXPECT_TRUE(namesSince().empty());

  dragging = false;
  advance(50ms);
  // The old selection's new evaluation is superseded, then a selection of the adopted application resolves.
  ASSERT_EQ(namesSince(), (Names{"evaluating", "unavailable", "evaluating", "resolved"}));
  const auto adopted = browserOnTop ? kBrowserWindow : kTerminalWindow;
  const auto unavailable = eventsOf<Event::unavailable>().back();
  EXPECT_EQ(unavailable.reason, MascotTargetUnavailableReason(
                                    MascotTargetUnavailableReason::workspaceTargetSupersededByVisualFrontmost{
                                        kEditor, adopted.processID}));
  EXPECT_EQ(unavailable.evaluation.trigger, MascotTargetEvaluationTrigger::windowOrderingChanged);
  const auto resolved = eventsOf<Event::resolved>().back().target;
  EXPECT_EQ(resolved.identity, adopted);
  EXPECT_EQ(resolved.applicationBasis,
            MascotTargetApplicationBasis(
                MascotTargetApplicationBasis::windowServerVisualFrontmost{kEditor, adopted.processID}));

  const auto settled = eventCount();
  advance(500ms);
  EXPECT_EQ(eventCount(), settled);
}

TEST_F(MascotWindowOrderingMonitorInResolverTest, AReadingThatFailsOnEveryTickIsPublishedOnceAndTheNextGoodOneEvaluates) {
  desktop->failNextCalls(platform::SimulatedDesktopOperation::copyOnScreenWindowList, 1, 10);
  advance(500ms);
  ASSERT_EQ(namesSince(), (Names{"evaluating", "evaluationFailed"}));
  const auto failed = eventsOf<Event::evaluationFailed>().back();
  EXPECT_EQ(failed.disposition, MascotTargetEvaluationFailureDisposition::recoverable);
  EXPECT_EQ(failed.failure, MascotTargetResolutionFailure(MascotTargetResolutionFailure::windowOrdering{
                                OnScreenWindowOrderingFailure::queryUnavailable{}}));
  EXPECT_EQ(failed.evaluation.trigger, MascotTargetEvaluationTrigger::windowOrderingChanged);

  // Readings come back: the same target again, in a new evaluation of the same selection.
  advance(100ms);
  ASSERT_EQ(namesSince(), (Names{"evaluating", "evaluationFailed", "evaluating", "resolved"}));
  EXPECT_EQ(eventsOf<Event::resolved>().back().target.identity, kEditorWindow);
  EXPECT_EQ(eventsOf<Event::resolved>().back().target.evaluation.selectionID,
            eventsOf<Event::resolved>().front().target.evaluation.selectionID);
  EXPECT_EQ(resolver->state(), MascotTargetResolver::State::running);
}

TEST_F(MascotWindowOrderingMonitorInResolverTest, AReplyArrivingAfterTheResolverStoppedPublishesNothing) {
  delayedOrder.setNextLatencies({30ms});
  desktop->raiseWindow(kBrowserWindow.windowID);
  advance(60ms);  // the first tick's reading is on its way
  resolver->stop();
  const auto stopped = eventCount();
  advance(500ms);
  EXPECT_EQ(eventCount(), stopped);
  EXPECT_EQ(resolver->currentSelection()->targetIdentity, kEditorWindow);
}

}  // namespace
}  // namespace wayfern::ordering_monitor_resolver_test
