#include "app/companion/mascot_presentation/mascot_overlay_occlusion_policy.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <unordered_map>
#include <vector>

#include "app/companion/mascot_presentation/testing/mascot_surface_test_values.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_owned_window_source.hpp"
#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace mascot_overlay_occlusion_policy_test {

using namespace wayfern::testing;
using Classification = WindowOcclusionClassification;
using Decision = MascotOverlayOcclusionDecision;
using OcclusionFailure = MascotOverlayOcclusionFailure;
using Evaluation = std::expected<Decision, OcclusionFailure>;

constexpr std::int32_t kOwnProcess = 4242;
constexpr std::int32_t kOtherProcess = 600;
constexpr int kFloatingLayer = 3;
constexpr platform::DesktopRect kDisplay1{0, 0, 1920, 1080};
constexpr platform::DesktopRect kDisplay2{1920, 0, 1920, 1080};
// The target, in the window server's top-left space: its frame is (100, 180, 800, 600) bottom-left.
constexpr platform::DesktopRect kTargetBounds{100, 300, 800, 600};
// The seated panel on its top edge, bottom-left: x 835..891, y 766..822 (top-left y 258..314). Its
// core is inset by 12 points (a quarter of 56 would be 14): x 847..879, top-left y 270..302.
const AppKitGlobalRect kOverlay{{835, 766, 56, 56}};

// Answers per window number; `ordinaryWindow` unless told otherwise. A hung window answers after an hour.
class ScriptedOcclusionClassifier final : public WindowOcclusionClassificationSource {
 public:
  explicit ScriptedOcclusionClassifier(foundation::Clock& clock) : clock_(clock) {}

  std::unordered_map<std::uint32_t, Classification> answers;
  std::set<std::uint32_t> hung;
  std::vector<std::uint32_t> requests;

  boost::asio::awaitable<Classification> classify(WindowIdentity identity) override {
    requests.push_back(identity.windowID);
    if (hung.contains(identity.windowID)) co_await clock_.sleepFor(std::chrono::hours(1));
    const auto answer = answers.find(identity.windowID);
    co_return answer == answers.end() ? Classification(Classification::ordinaryWindow{}) : answer->second;
  }

 private:
  foundation::Clock& clock_;
};

struct Window {
  std::uint32_t windowID;
  platform::DesktopRect bounds;
  std::int32_t processID = kOtherProcess;
  std::int64_t layer = 0;
  double alpha = 1;
};

// A simulated desktop of two displays side by side (1, the primary, on the left), read by the window
// model's own order query and topology provider, on a test's io_context and virtual clock.
struct OcclusionWorld {
  OcclusionWorld() {
    desktop->setScreens({{platform::RecordValue::integer(1), kDisplay1, kDisplay1},
                         {platform::RecordValue::integer(2), kDisplay2, kDisplay2}});
    desktop->setMainDisplayID(1);
    owned->registerWindow(70, MascotOwnedAttachedSurfaceKind::companion);
    owned->registerWindow(71, MascotOwnedAttachedSurfaceKind::mascotOverlay);
    owned->registerWindow(72);  // a conversation window
  }
  ~OcclusionWorld() { io.poll(); }

  // Windows open frontmost, so add them back to front.
  void add(const Window& window) {
    platform::SimulatedWindow simulated;
    simulated.windowID = window.windowID;
    simulated.ownerProcessID = window.processID;
    simulated.bounds = window.bounds;
    simulated.layer = window.layer;
    simulated.alpha = window.alpha;
    desktop->addWindow(std::move(simulated));
  }
  void addTarget() { add({kMascotWindow.windowID, kTargetBounds, kMascotWindow.processID}); }

  OnScreenWindowOrderSnapshot order() {
    auto snapshot = settle(orderQuery.queryOnScreenOrder(std::chrono::nanoseconds(1), true));
    EXPECT_TRUE(snapshot.has_value());
    return snapshot.value_or(OnScreenWindowOrderSnapshot{});
  }
  DesktopTopology topology() { return *topologies.currentTopology(); }

  static MascotOverlayOcclusionProposal proposal(AppKitGlobalRect overlay = kOverlay) {
    TargetedMascotSurface t;
    MascotOverlayLayoutOutput layout;
    layout.layout.frame = overlay;
    return {foundation::Uuid::random(), t.target, layout};
  }

  std::future<Evaluation> start(MascotOverlayOcclusionProposal proposal, OnScreenWindowOrderSnapshot order,
                                DesktopTopology topology) {
    auto future = foundation::testing::futureOfAwaitable(
        io.get_executor(), policy.evaluate(std::move(proposal), std::move(order), std::move(topology)));
    io.poll();
    return future;
  }
  Evaluation evaluate(MascotOverlayOcclusionProposal proposal, OnScreenWindowOrderSnapshot order,
                      DesktopTopology topology) {
    auto future = start(std::move(proposal), std::move(order), std::move(topology));
    EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the evaluation did not end";
    return future.get();
  }
  Evaluation evaluate(AppKitGlobalRect overlay = kOverlay) { return evaluate(proposal(overlay), order(), topology()); }

  template <class T>
  T settle(boost::asio::awaitable<T> operation) {
    auto future = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    io.poll();
    return future.get();
  }
  void advance(foundation::Clock::Duration by) {
    clock.advance(by, [this] { io.poll(); });
  }

  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepPolling =
      boost::asio::make_work_guard(io);
  foundation::VirtualClock clock;
  std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
  ScreenDesktopTopologyProvider topologies{desktop};
  CGWindowOrderQuery orderQuery{io.get_executor(), testing::deferredAccessibilityCallLanes(io.get_executor())(), desktop,
                                clock};
  std::shared_ptr<ScriptedOwnedWindowSource> owned = std::make_shared<ScriptedOwnedWindowSource>(kOwnProcess);
  std::shared_ptr<ScriptedOcclusionClassifier> classifier = std::make_shared<ScriptedOcclusionClassifier>(clock);
  MascotOverlayOcclusionPolicy policy{0, kOwnProcess, {owned, classifier, clock}};
};

// The window that occludes, or why the decision is another.
struct Outcome {
  OBSERVATION_CASE(occludedBy, std::uint32_t windowID = 0;);
  OBSERVATION_CASE(unconfirmed, std::uint32_t windowID = 0;);
  OBSERVATION_CASE(clear, );
  OBSERVATION_CASES(Outcome, occludedBy, unconfirmed, clear);

  static Outcome of(const Evaluation& evaluation) {
    if (!evaluation) return clear{};  // reported by the caller's own check
    return std::visit(
        CaseVisitor{
            [](const Decision::occluded& o) -> Outcome { return occludedBy{o.occlusion.occludingIdentity.windowID}; },
            [](const Decision::unknown& u) -> Outcome {
              const auto* unconfirmedKind = std::get_if<OcclusionFailure::unconfirmedWindowKind>(&u.failure.value);
              return unconfirmed{unconfirmedKind ? unconfirmedKind->identity.windowID : 0};
            },
            [](const Decision::clear&) -> Outcome { return clear{}; },
        },
        evaluation->value);
  }

  friend void PrintTo(const Outcome& outcome, std::ostream* out) {
    std::visit(CaseVisitor{
                   [&](const occludedBy& o) { *out << "occluded by " << o.windowID; },
                   [&](const unconfirmed& u) { *out << "unconfirmed " << u.windowID; },
                   [&](const clear&) { *out << "clear"; },
               },
               outcome.value);
  }
};

TEST(MascotOverlayOcclusionPolicy, OnlyWindowsInFrontOfTheTargetThatCoverTheOverlaysCoreAreClassified) {
  struct Case {
    const char* name;
    std::vector<Window> behind;   // back to front, behind the target
    std::vector<Window> inFront;  // back to front
    std::unordered_map<std::uint32_t, Classification> answers;
    Outcome outcome;
    std::vector<std::uint32_t> requests;  // front to back
    AppKitGlobalRect overlay = kOverlay;
  };
  // A 44-point figure without shadow room: x 841..885, top-left y 264..308; its core is inset by 11.
  const AppKitGlobalRect small{{841, 772, 44, 44}};
  const Classification unknown = Classification::unknown{};
  const Case cases[] = {
      {"no window in front", {}, {}, {}, Outcome::clear{}, {}},
      {"a covering window behind the target", {{20, {700, 200, 400, 300}}}, {}, {}, Outcome::clear{}, {}},
      {"a window away from the overlay", {}, {{20, {1200, 200, 300, 300}}}, {}, Outcome::clear{}, {}},
      {"a window touching the overlay's left edge", {}, {{20, {535, 250, 300, 100}}}, {}, Outcome::clear{}, {}},
      {"a window touching the overlay's top edge", {}, {{20, {700, 158, 300, 100}}}, {}, Outcome::clear{}, {}},
      {"a window reaching only into the outer band", {}, {{20, {700, 250, 146, 100}}}, {}, Outcome::clear{}, {}},
      {"a window reaching 12 points in: the edge of the core", {}, {{20, {700, 250, 147, 100}}}, {},
       Outcome::clear{}, {}},
      {"a window reaching 13 points in", {}, {{20, {700, 250, 148, 100}}}, {}, Outcome::occludedBy{20}, {20}},
      {"a window over the whole overlay", {}, {{20, {600, 100, 600, 600}}}, {}, Outcome::occludedBy{20}, {20}},
      {"a transparent window", {}, {{20, {600, 100, 600, 600}, kOtherProcess, 0, 0}}, {}, Outcome::clear{}, {}},
      {"a large floating window", {}, {{20, {700, 200, 300, 200}, kOtherProcess, kFloatingLayer}},
       {{20, Classification::dialog{}}}, Outcome::occludedBy{20}, {20}},
      {"a floating strip 48 points tall over a 44-point overlay", {},
       {{20, {700, 262, 300, 48}, kOtherProcess, kFloatingLayer}}, {}, Outcome::clear{}, {}, small},
      {"a floating window 49 points tall over a 44-point overlay", {},
       {{20, {700, 262, 300, 49}, kOtherProcess, kFloatingLayer}}, {}, Outcome::occludedBy{20}, {20}, small},
      {"a floating window as tall as the overlay", {}, {{20, {700, 258, 300, 56}, kOtherProcess, kFloatingLayer}},
       {}, Outcome::clear{}, {}},
      {"a floating window a point taller than the overlay", {},
       {{20, {700, 258, 300, 57}, kOtherProcess, kFloatingLayer}}, {}, Outcome::occludedBy{20}, {20}},
      {"a window reaching 11 points into a 44-point overlay", {}, {{20, {700, 250, 152, 100}}}, {},
       Outcome::clear{}, {}, small},
      {"a window reaching 12 points into a 44-point overlay", {}, {{20, {700, 250, 153, 100}}}, {},
       Outcome::occludedBy{20}, {20}, small},
      {"a floating window the size of a display", {}, {{20, {0, 0, 1920, 1080}, kOtherProcess, kFloatingLayer}}, {},
       Outcome::clear{}, {}},
      {"a floating window within a point of a display's size", {},
       {{20, {0.5, 0.5, 1919, 1079}, kOtherProcess, kFloatingLayer}}, {}, Outcome::clear{}, {}},
      {"a floating window partly off every display", {},
       {{20, {-100, 200, 1000, 200}, kOtherProcess, kFloatingLayer}}, {}, Outcome::clear{}, {}},
      {"a floating window a point over a display's edge", {},
       {{20, {-1, 200, 1000, 200}, kOtherProcess, kFloatingLayer}}, {}, Outcome::occludedBy{20}, {20}},
      {"our companion panel", {}, {{70, {600, 100, 600, 600}, kOwnProcess}}, {}, Outcome::clear{}, {}},
      {"our mascot panel", {}, {{71, {600, 100, 600, 600}, kOwnProcess}}, {}, Outcome::clear{}, {}},
      {"our conversation window", {}, {{72, {600, 100, 600, 600}, kOwnProcess}}, {}, Outcome::occludedBy{72}, {72}},
      {"a window of ours not registered", {}, {{73, {600, 100, 600, 600}, kOwnProcess}}, {}, Outcome::occludedBy{73},
       {73}},
      {"a large window of ours on another layer", {}, {{72, {700, 200, 300, 200}, kOwnProcess, kFloatingLayer}}, {},
       Outcome::clear{}, {}},
      {"an unknown window in front of an ordinary one", {},
       {{21, {600, 100, 600, 600}}, {20, {600, 100, 600, 600}}}, {{20, unknown}}, Outcome::occludedBy{21}, {20, 21}},
      {"two unknown windows: the frontmost is named", {},
       {{21, {600, 100, 600, 600}}, {20, {600, 100, 600, 600}}}, {{20, unknown}, {21, unknown}},
       Outcome::unconfirmed{20}, {20, 21}},
      {"an unavailable window", {}, {{20, {600, 100, 600, 600}}},
       {{20, Classification::unavailable{AccessibilityObservationFailure::permissionDenied{}}}},
       Outcome::unconfirmed{20}, {20}},
      {"the first confirmed occluder ends the scan", {},
       {{21, {600, 100, 600, 600}}, {20, {600, 100, 600, 600}}}, {{20, Classification::menu{}}},
       Outcome::occludedBy{20}, {20}},
  };
  for (const Case& c : cases) {
    OcclusionWorld w;
    for (const Window& window : c.behind) w.add(window);
    w.addTarget();
    for (const Window& window : c.inFront) w.add(window);
    w.classifier->answers = c.answers;
    const Evaluation evaluation = w.evaluate(c.overlay);
    ASSERT_TRUE(evaluation.has_value()) << c.name;
    EXPECT_EQ(Outcome::of(evaluation), c.outcome) << c.name;
    EXPECT_EQ(w.classifier->requests, c.requests) << c.name;
  }
}

TEST(MascotOverlayOcclusionPolicy, NamesTheOccludingWindowWithBothFramesInTheBottomLeftSpace) {
  OcclusionWorld w;
  w.addTarget();
  w.add({20, {700, 250, 148, 100}});
  const Evaluation evaluation = w.evaluate();
  ASSERT_TRUE(evaluation.has_value());
  EXPECT_EQ(*evaluation, Decision(Decision::occluded{MascotOverlayOcclusion{
                             kMascotWindow, {20, kOtherProcess}, 1, 0, kOverlay, {{700, 730, 148, 100}},
                             {{835, 766, 13, 56}}}}));
}

TEST(MascotOverlayOcclusionPolicy, TheWindowsOfTheTargetsFullScreenGroupNeverOcclude) {
  // A bar of the target's process sits frontmost over the overlay; window 20 lies between the bar and
  // the target, so behind the frontmost of the target's windows.
  const WindowIdentity bar{43, kMascotWindow.processID};
  const auto withGroup = [&](bool withBar) {
    OcclusionWorld w;
    w.addTarget();
    w.add({20, {600, 100, 600, 600}});
    w.add({43, {100, 240, 800, 60}, kMascotWindow.processID});
    MascotOverlayOcclusionProposal proposal = OcclusionWorld::proposal();
    if (withBar) {
      proposal.target.fullscreenWindowFrame = MascotFullscreenWindowFrameResolution::resolved{
          {{{100, 180, 800, 660}}, {kMascotWindow, {43, kMascotWindow.processID}}, {60, 0, 0, 0}, kMascotEvidence}};
    }
    const Evaluation evaluation = w.evaluate(proposal, w.order(), w.topology());
    return std::pair(evaluation, w.classifier->requests);
  };
  const auto [grouped, groupedRequests] = withGroup(true);
  EXPECT_EQ(grouped, Evaluation(Decision::clear{}));
  EXPECT_TRUE(groupedRequests.empty());
  const auto [alone, aloneRequests] = withGroup(false);
  EXPECT_EQ(Outcome::of(alone), Outcome(Outcome::occludedBy{bar.windowID})) << "without the group the bar is a window";
  EXPECT_EQ(aloneRequests, std::vector<std::uint32_t>{bar.windowID});
}

TEST(MascotOverlayOcclusionPolicy, ATargetNotOnScreenIsUnknown) {
  OcclusionWorld empty;
  EXPECT_EQ(empty.evaluate(), Evaluation(Decision::unknown{OcclusionFailure::targetWindowNotOrdered{kMascotWindow}}));
  OcclusionWorld others;
  others.add({20, {600, 100, 600, 600}});
  EXPECT_EQ(others.evaluate(), Evaluation(Decision::unknown{OcclusionFailure::targetWindowNotOrdered{kMascotWindow}}));
  EXPECT_TRUE(others.classifier->requests.empty());
}

TEST(MascotOverlayOcclusionPolicy, JudgesEachCandidateByTheFrameTheOrderReported) {
  using Space = WindowCoordinateSpace;
  const double infinity = std::numeric_limits<double>::infinity();
  const GeometryRect covering{600, 100, 600, 600};
  struct Case {
    const char* name;
    std::function<void(OnScreenWindowOrderSnapshot&, DesktopTopology&)> edit;  // of window 21, behind 20
    Evaluation evaluation;
  };
  const Evaluation unconfirmedFront =
      Decision::unknown{OcclusionFailure::unconfirmedWindowKind{{20, kOtherProcess}, Classification::unknown{}}};
  const Case cases[] = {
      {"off screen", [](auto& order, auto&) { order.candidates[1].isOnScreen = false; }, unconfirmedFront},
      {"without width", [](auto& order, auto&) { order.candidates[1].frame.rect.width = 0; }, unconfirmedFront},
      {"without height", [](auto& order, auto&) { order.candidates[1].frame.rect.height = 0; }, unconfirmedFront},
      {"at an infinite origin, behind an unconfirmed window",
       [&](auto& order, auto&) { order.candidates[1].frame.rect.x = infinity; },
       std::unexpected(OcclusionFailure(OcclusionFailure::geometry{{21, kOtherProcess},
                                                 WindowGeometryNormalizationError::nonFiniteFrame{
                                                     {{infinity, 100, 600, 600}, Space::windowServerGlobalTopLeft}}}))},
      {"flipped about an infinite reference: the first window examined fails",
       [&](auto&, auto& topology) { topology.coordinateSystem.topLeftReferenceMaxY = infinity; },
       std::unexpected(OcclusionFailure(OcclusionFailure::geometry{
           {20, kOtherProcess}, WindowGeometryNormalizationError::invalidCoordinateReference{infinity}}))},
      {"given in the bottom-left space, where it covers the overlay",
       [](auto& order, auto&) { order.candidates[1].frame = {{600, 700, 600, 200}, Space::appKitGlobalBottomLeft}; },
       Decision::occluded{MascotOverlayOcclusion{kMascotWindow, {21, kOtherProcess}, 2, 1, kOverlay,
                                                 {{600, 700, 600, 200}}, kOverlay}}},
      {"given in the bottom-left space, where it misses the overlay",
       [](auto& order, auto&) { order.candidates[1].frame = {{600, 100, 600, 200}, Space::appKitGlobalBottomLeft}; },
       unconfirmedFront},
  };
  for (const Case& c : cases) {
    OcclusionWorld w;
    w.addTarget();
    w.add({21, {0, 0, 10, 10}});
    w.add({20, {600, 100, 600, 600}});
    w.classifier->answers = {{20, Classification::unknown{}}};
    OnScreenWindowOrderSnapshot order = w.order();
    ASSERT_EQ(order.candidates.size(), 3u);
    order.candidates[1].frame.rect = covering;
    DesktopTopology topology = w.topology();
    c.edit(order, topology);
    EXPECT_EQ(w.evaluate(OcclusionWorld::proposal(), order, topology), c.evaluation) << c.name;
  }
}

TEST(MascotOverlayOcclusionPolicy, AClassifierThatDoesNotAnswerIsUnconfirmedAtTheDeadlineAndTheNextIsAskedThen) {
  OcclusionWorld w;
  w.addTarget();
  w.add({21, {600, 100, 600, 600}});
  w.add({20, {600, 100, 600, 600}});
  w.classifier->hung = {20};
  auto evaluation = w.start(OcclusionWorld::proposal(), w.order(), w.topology());
  EXPECT_EQ(w.classifier->requests, std::vector<std::uint32_t>{20}) << "one request at a time";
  w.advance(MascotOverlayOcclusionPolicy::kClassificationCallDeadline - std::chrono::milliseconds(1));
  EXPECT_EQ(evaluation.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  w.advance(std::chrono::milliseconds(1));
  ASSERT_EQ(evaluation.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(Outcome::of(evaluation.get()), Outcome(Outcome::occludedBy{21}));
  EXPECT_EQ(w.classifier->requests, (std::vector<std::uint32_t>{20, 21}));
}

TEST(MascotOverlayOcclusionPolicy, AClassifierThatDoesNotAnswerNamesItsWindowAsUnavailable) {
  OcclusionWorld w;
  w.addTarget();
  w.add({20, {600, 100, 600, 600}});
  w.classifier->hung = {20};
  auto evaluation = w.start(OcclusionWorld::proposal(), w.order(), w.topology());
  w.advance(MascotOverlayOcclusionPolicy::kClassificationCallDeadline);
  ASSERT_EQ(evaluation.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(evaluation.get(),
            Evaluation(Decision::unknown{OcclusionFailure::unconfirmedWindowKind{
                {20, kOtherProcess},
                Classification::unavailable{AccessibilityObservationFailure::attributeRead{
                    {20, kOtherProcess}, AccessibilityAttribute::role,
                    AccessibilityFailureCode::Case::cannotComplete}}}}));
  w.advance(std::chrono::hours(1));  // the late answer changes nothing
}

}  // namespace mascot_overlay_occlusion_policy_test
}  // namespace wayfern
