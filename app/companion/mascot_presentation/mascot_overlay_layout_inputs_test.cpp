#include "app/companion/mascot_presentation/mascot_overlay_layout_inputs.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/companion/mascot_presentation/testing/mascot_surface_test_values.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace mascot_overlay_layout_inputs_test {

using namespace wayfern::testing;
using LayoutFailure = MascotOverlayLayoutFailure;
using CoordinatorFailure = MascotPresentationCoordinatorFailure;
using Resolution = MascotFullscreenWindowFrameResolution;
using Source = MascotOverlayTargetTopEdgeSource;

// The window server's answer; the desktop of the tests says nothing of which display manages a window.
class ScriptedManagedDisplays final : public WindowManagedDisplayProviding {
 public:
  std::expected<std::uint32_t, WindowManagedDisplayFailure> answer = 1u;
  std::vector<WindowIdentity> asked;

  std::expected<std::uint32_t, WindowManagedDisplayFailure> managedDisplayID(WindowIdentity identity) override {
    asked.push_back(identity);
    return answer;
  }
};

platform::ScreenDescription screen(std::int64_t number, platform::DesktopRect frame) {
  return {platform::RecordValue::integer(number), frame, frame};
}

// Display 1 (primary) with display 2 to its right.
const std::vector<platform::ScreenDescription> kSideBySide = {screen(1, {0, 0, 1920, 1080}),
                                                               screen(2, {1920, 0, 1920, 1080})};
// Display 2 above display 1.
const std::vector<platform::ScreenDescription> kStacked = {screen(1, {0, 0, 1920, 1080}),
                                                            screen(2, {0, 1080, 1920, 1080})};
// Display 3 mirrors display 1; display 2 to their right.
const std::vector<platform::ScreenDescription> kMirrored = {
    screen(1, {0, 0, 1920, 1080}), screen(3, {0, 0, 1920, 1080}), screen(2, {1920, 0, 1920, 1080})};

MascotPresentationTarget targetAt(const GeometryRect& frame, Resolution fullscreen = Resolution::unavailable{
                                                                 MascotFullscreenWindowFrameFailure::seedMissing{
                                                                     kMascotWindow}}) {
  TargetedMascotSurface t;
  MascotPresentationTarget target = t.target;
  target.geometry.value.frame = {frame};
  target.fullscreenWindowFrame = std::move(fullscreen);
  return target;
}

struct Desktop {
  std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
  ScreenDesktopTopologyProvider topologies{desktop};
  ScriptedManagedDisplays managedDisplays;

  explicit Desktop(const std::vector<platform::ScreenDescription>& screens) {
    desktop->setScreens(screens);
    desktop->setMainDisplayID(1);
  }
};

TEST(MascotOverlayLayoutInputs, ManagesTheWindowFromTheDisplayOfItsTopEdge) {
  struct Case {
    const char* name;
    std::vector<platform::ScreenDescription> screens;
    GeometryRect topEdge;
    std::uint32_t windowServerAnswer;
    std::uint32_t display;
  };
  const Case cases[] = {
      {"a window on one display", kSideBySide, {100, 100, 800, 600}, 1, 1},
      {"a window on the second display", kSideBySide, {2000, 100, 800, 600}, 2, 2},
      {"straddling side by side, its top-right corner on the right", kSideBySide, {1500, 100, 800, 600}, 1, 2},
      {"most of it below, its top edge on the display above", kStacked, {100, 700, 800, 500}, 1, 2},
      {"on mirrored displays", kMirrored, {100, 100, 800, 600}, 3, 1},
      {"its top exactly on the display's top", kSideBySide, {100, 480, 800, 600}, 1, 1},
  };
  for (const Case& c : cases) {
    Desktop d(c.screens);
    d.managedDisplays.answer = c.windowServerAnswer;
    const auto display = overlayDisplay(targetAt(c.topEdge), {c.topEdge}, d.managedDisplays, d.topologies);
    ASSERT_TRUE(display.has_value()) << c.name;
    EXPECT_EQ(display->displayID, c.display) << c.name;
    EXPECT_EQ(d.managedDisplays.asked, std::vector<WindowIdentity>{kMascotWindow}) << c.name;
  }
}

TEST(MascotOverlayLayoutInputs, FailsWhenNoDisplayCarriesTheTopEdge) {
  struct Case {
    const char* name;
    std::vector<platform::ScreenDescription> screens;
    GeometryRect topEdge;
    std::expected<std::uint32_t, WindowManagedDisplayFailure> windowServerAnswer;
    LayoutFailure failure;
  };
  const GeometryRect below{100, -600, 800, 600};
  const GeometryRect leftOf{-800, 100, 800, 600};
  const GeometryRect above{1800, 900, 900, 200};
  const Case cases[] = {
      {"its top on the display's bottom edge", kSideBySide, below, 1u,
       LayoutFailure::topEdgeOutsideManagedDisplay{1, {below}}},
      {"its right end on the display's left edge", kSideBySide, leftOf, 1u,
       LayoutFailure::topEdgeOutsideManagedDisplay{1, {leftOf}}},
      {"its top above every display, most of it on the right: the right one", kSideBySide, above, 1u,
       LayoutFailure::topEdgeOutsideManagedDisplay{2, {above}}},
      {"off every display, managed by one the desktop does not have", kSideBySide, below, 7u,
       LayoutFailure::managedDisplay{WindowManagedDisplayFailure::displayNotInTopology{7}}},
      {"the window server cannot say", kSideBySide, {100, 100, 800, 600},
       std::unexpected(WindowManagedDisplayFailure{WindowManagedDisplayFailure::queryFailed{kMascotWindow}}),
       LayoutFailure::managedDisplay{WindowManagedDisplayFailure::queryFailed{kMascotWindow}}},
      {"no screens", {}, {100, 100, 800, 600}, 1u, LayoutFailure::desktopTopology{DisplayTopologyError::noDisplays{}}},
  };
  for (const Case& c : cases) {
    Desktop d(c.screens);
    d.managedDisplays.answer = c.windowServerAnswer;
    const auto display = overlayDisplay(targetAt(c.topEdge), {c.topEdge}, d.managedDisplays, d.topologies);
    ASSERT_FALSE(display.has_value()) << c.name;
    EXPECT_EQ(display.error(), c.failure) << c.name;
  }
}

TEST(MascotOverlayLayoutInputs, TheFullScreenFactIsAFlagOrACoordinatorFailure) {
  using Fact = WindowFact<WindowFullscreen>;
  const WindowSnapshot base = mascotSnapshotOf(WindowObservationID::random(), 5);
  const std::vector<WindowFactCandidate<WindowFullscreen>> candidates = {
      {WindowFullscreen::fullscreen, {kMascotEvidence}},
      {WindowFullscreen::windowed, {evidenceOf(WindowEvidenceSource::accessibility)}}};
  struct Case {
    const char* name;
    Fact fact;
    std::expected<bool, CoordinatorFailure> answer;
  };
  const Case cases[] = {
      {"windowed", Fact::known{{WindowFullscreen::windowed, {kMascotEvidence}}}, false},
      {"full screen", Fact::known{{WindowFullscreen::fullscreen, {kMascotEvidence}}}, true},
      {"conflicted", Fact::conflicted{candidates},
       std::unexpected(CoordinatorFailure(
           CoordinatorFailure::presentDecisionFullscreenConflict{kMascotWindow, 5, candidates}))},
      {"unavailable", Fact::unavailable{WindowFactUnavailableReason::targetClosed{}, {kMascotEvidence}},
       std::unexpected(CoordinatorFailure(CoordinatorFailure::presentDecisionFullscreenUnavailable{
           kMascotWindow, 5, WindowFactUnavailableReason::targetClosed{}, {kMascotEvidence}}))},
  };
  for (const Case& c : cases) {
    WindowSnapshot snapshot = base;
    snapshot.fullscreen = c.fact;
    EXPECT_EQ(targetIsFullscreen(snapshot), c.answer) << c.name;
  }
}

MascotFullscreenWindowFrame groupGrownBy(MascotFullscreenWindowFrameExtensions extensions) {
  // The stored group frame is stale on purpose: the top edge comes from the current window frame.
  return {{{0, 0, 10, 10}}, {kMascotWindow, {43, 900}}, extensions, kMascotEvidence};
}

TEST(MascotOverlayLayoutInputs, TheTopEdgeIsTheWindowOrItsCurrentFrameGrownByTheFullScreenGroup) {
  const GeometryRect window{0, 0, 1920, 1042};
  const MascotFullscreenWindowFrameFailure ambiguous =
      MascotFullscreenWindowFrameFailure::ambiguousUpperSurface{1042, {{43, 900}, {44, 900}}};
  struct Case {
    const char* name;
    bool fullscreen;
    Resolution group;
    std::expected<MascotOverlayTopEdge, LayoutFailure> topEdge;
  };
  const Case cases[] = {
      {"windowed, whatever the group", false, Resolution::resolved{groupGrownBy({38, 0, 0, 0})},
       MascotOverlayTopEdge{{window}, Source::windowFrame}},
      {"full screen with a bar above", true, Resolution::resolved{groupGrownBy({38, 0, 0, 0})},
       MascotOverlayTopEdge{{{0, 0, 1920, 1080}}, Source::fullscreenWindowFrame}},
      {"full screen grown on every side", true, Resolution::resolved{groupGrownBy({4, 3, 2, 1})},
       MascotOverlayTopEdge{{{-3, -1, 1925, 1047}}, Source::fullscreenWindowFrame}},
      {"full screen without a group", true, Resolution::unavailable{ambiguous},
       std::unexpected(LayoutFailure(LayoutFailure::fullscreenWindowFrameUnavailable{ambiguous}))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlayTopEdgeFrame(c.fullscreen, targetAt(window, c.group)), c.topEdge) << c.name;
  }
}

TEST(MascotOverlayLayoutInputs, AFullScreenWindowIsLaidOutOnTheTopEdgeOfItsGroupOnItsDisplay) {
  Desktop d(kStacked);
  d.managedDisplays.answer = 2u;
  const MascotPresentationTarget target =
      targetAt({0, 1080, 1920, 1042}, Resolution::resolved{groupGrownBy({38, 0, 0, 0})});
  const auto request = overlayLayoutRequest(true, target, true, d.managedDisplays, d.topologies);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->topEdge, (AppKitGlobalRect{{0, 1080, 1920, 1080}}));
  EXPECT_EQ(request->topEdgeSource, Source::fullscreenWindowFrame);
  EXPECT_EQ(request->display.displayID, 2u);
  EXPECT_EQ(request->target, target.geometry.value);
  EXPECT_TRUE(request->appearanceHasTopEdgeImage);
  const MascotOverlayLayoutPolicy policy{
      *MascotOverlayLayoutConfiguration::create(kMascotOverlayApplicationLayoutDimensions)};
  const auto layout = policy.computeLayout(*request);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->pose, MascotOverlayPose::topEdgeReclining) << "no room above the upper display's top";
}

TEST(MascotOverlayLayoutInputs, AFailedLayoutRecordsTheEvidenceItCameFrom) {
  const WindowEvidence supporting = evidenceOf(WindowEvidenceSource::accessibility);
  MascotPresentationTarget target = targetAt({100, 100, 800, 600});
  target.evidence = WindowEvidenceBundle(kMascotEvidence, {supporting});
  const WindowEvidence geometryEvidence =
      evidenceOf(WindowEvidenceSource::windowServer, WindowEvidenceReliability::provisional);
  target.geometry.evidence = {geometryEvidence};
  EXPECT_EQ(overlayLayoutFailureEvidence(
                LayoutFailure::fullscreenWindowFrameUnavailable{
                    MascotFullscreenWindowFrameFailure::seedMissing{kMascotWindow}},
                target),
            (std::vector<WindowEvidence>{kMascotEvidence, supporting}));
  EXPECT_EQ(overlayLayoutFailureEvidence(LayoutFailure::topEdgeOutsideManagedDisplay{1, {{0, 0, 1, 1}}}, target),
            std::vector<WindowEvidence>{geometryEvidence});
}

}  // namespace mascot_overlay_layout_inputs_test
}  // namespace wayfern
