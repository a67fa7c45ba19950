// End to end on a display of the test's own, against the desktop target program: the window-server
// sources on the X11 desktop see the target's window move, resize, minimise, go full screen and close.
#include <gtest/gtest.h>

#include "app/windows/window_server_source/cg_window_server_observation_source.hpp"
#include "app/windows/window_server_source/sky_light_window_semantic_observation_source.hpp"
#include "app/windows/window_server_source/testing/x11_source_session.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class WindowServerSourcesOnX11Test : public testing::X11SourceSession {
 protected:
  void TearDown() override {
    readers.clear();
    windowServerSource.reset();
    semanticSource.reset();
    io.poll();
    X11SourceSession::TearDown();
  }

  // The newest observed fact of `kind` among the events read so far.
  static std::optional<WindowObservedFact> latest(const testing::SourceEventReader& reader, WindowObservedFactKind kind) {
    std::optional<WindowObservedFact> found;
    for (const auto& event : testing::eventsOf(reader)) {
      for (const auto& fact : testing::factsOf(event)) {
        if (fact.kind() == kind) found = fact;
      }
    }
    return found;
  }
  static std::optional<GeometryRect> latestFrame(const testing::SourceEventReader& reader) {
    const auto fact = latest(reader, WindowObservedFactKind::geometry);
    if (!fact) return std::nullopt;
    const auto* geometry = std::get_if<WindowObservedFact::geometry>(&fact->value);
    if (geometry == nullptr) return std::nullopt;
    return geometry->value.frame.rawValue;
  }
  static bool isMissing(const std::optional<WindowObservedFact>& fact) {
    const auto* unavailable = fact ? std::get_if<WindowObservedFact::unavailable>(&fact->value) : nullptr;
    return unavailable != nullptr &&
           std::holds_alternative<WindowSourceUnavailabilityReason::windowServerRecordMissing>(unavailable->reason.value);
  }

  std::shared_ptr<CGWindowServerObservationSource> windowServerSource;
  std::shared_ptr<SkyLightWindowSemanticObservationSource> semanticSource;
};

TEST_F(WindowServerSourcesOnX11Test, SeesTheTargetMoveResizeMinimiseAndClose) {
  const auto window = openTargetWindow("main");
  const WindowIdentity identity{window, target->processID()};
  auto made = CGWindowServerObservationSource::make(io.get_executor(), clock, {topology, desktop, desktop}, 50ms);
  ASSERT_TRUE(made);
  windowServerSource = std::move(*made);
  auto& reader = read(*windowServerSource, identity);
  ASSERT_TRUE(runUntil([&] { return !testing::eventsOf(reader).empty(); }));
  EXPECT_EQ(latest(reader, WindowObservedFactKind::lifecycle),
            WindowObservedFact(WindowObservedFact::lifecycle{WindowLifecycle::live}));
  EXPECT_TRUE(runUntil([&] {
    return latest(reader, WindowObservedFactKind::visibility) ==
           WindowObservedFact(WindowObservedFact::visibility{WindowVisibility::orderedOnScreen});
  }));
  EXPECT_TRUE(windowServerSource->nativeNotificationsEnabled());

  ASSERT_TRUE(target->expectOk("move main 300 200"));
  ASSERT_TRUE(runUntil([&] { return latestFrame(reader) && latestFrame(reader)->x == 300; }));
  // Bottom-left: the display's height less the frame's lower edge in top-left coordinates.
  const auto recordedFrame = [&]() -> std::optional<GeometryRect> {
    const auto records = desktop->copyWindowRecords(window);
    if (!records || records->empty()) return std::nullopt;
    const auto bounds = platform::rectFromBoundsRecord(*records->front().find(platform::window_record_key::bounds));
    return GeometryRect{bounds->x, 1080 - bounds->maxY(), bounds->width, bounds->height};
  };
  EXPECT_EQ(latestFrame(reader), recordedFrame());

  const auto before = *recordedFrame();
  ASSERT_TRUE(target->expectOk("resize main 640 480"));
  ASSERT_TRUE(runUntil([&] {
    const auto recorded = recordedFrame();
    return recorded && recorded->width != before.width && latestFrame(reader) == recorded;
  }));

  // An iconified window keeps its record, and the record says minimised, as the accessibility source does.
  const auto lifecycleIs = [&](WindowLifecycle lifecycle) {
    return latest(reader, WindowObservedFactKind::lifecycle) ==
           WindowObservedFact(WindowObservedFact::lifecycle{lifecycle});
  };
  ASSERT_TRUE(target->expectOk("minimize main"));
  ASSERT_TRUE(runUntil([&] {
    return latest(reader, WindowObservedFactKind::visibility) ==
           WindowObservedFact(WindowObservedFact::visibility{WindowVisibility::notOrderedOnScreen});
  }));
  EXPECT_TRUE(runUntil([&] { return lifecycleIs(WindowLifecycle::minimized); }));
  ASSERT_TRUE(target->expectOk("unminimize main"));
  EXPECT_TRUE(runUntil([&] { return lifecycleIs(WindowLifecycle::live); }));

  ASSERT_TRUE(target->expectOk("close main"));
  ASSERT_TRUE(runUntil([&] {
    return isMissing(latest(reader, WindowObservedFactKind::geometry)) &&
           isMissing(latest(reader, WindowObservedFactKind::lifecycle)) &&
           isMissing(latest(reader, WindowObservedFactKind::visibility));
  }));
  EXPECT_FALSE(reader.ended());
}

// With the desktop's change signal, what no geometry notification announces comes long before the
// fallback read: the interval here is ten minutes.
TEST_F(WindowServerSourcesOnX11Test, TheDesktopsChangeSignalBringsAMinimiseAndACloseWithoutWaitingForTheInterval) {
  const auto window = openTargetWindow("main");
  const WindowIdentity identity{window, target->processID()};
  auto made = CGWindowServerObservationSource::make(io.get_executor(), clock, {topology, desktop, desktop, desktop}, 10min);
  ASSERT_TRUE(made);
  windowServerSource = std::move(*made);
  auto& reader = read(*windowServerSource, identity);
  ASSERT_TRUE(runUntil([&] {
    return latest(reader, WindowObservedFactKind::visibility) ==
           WindowObservedFact(WindowObservedFact::visibility{WindowVisibility::orderedOnScreen});
  }));

  ASSERT_TRUE(target->expectOk("minimize main"));
  EXPECT_TRUE(runUntil([&] {
    return latest(reader, WindowObservedFactKind::visibility) ==
           WindowObservedFact(WindowObservedFact::visibility{WindowVisibility::notOrderedOnScreen});
  }));

  ASSERT_TRUE(target->expectOk("close main"));
  // On failure, whether the desktop itself still lists the window tells a lost change signal from a
  // record the desktop kept.
  EXPECT_TRUE(runUntil([&] {
    return isMissing(latest(reader, WindowObservedFactKind::lifecycle)) &&
           isMissing(latest(reader, WindowObservedFactKind::visibility));
  })) << "the desktop lists " << desktop->copyWindowRecords(window).value_or(platform::WindowRecordList{}).size()
      << " records of the window; the source gave " << testing::eventsOf(reader).size() << " events";
}

TEST_F(WindowServerSourcesOnX11Test, SemanticsFollowTheTargetIntoFullScreen) {
  const auto window = openTargetWindow("main");
  auto made = SkyLightWindowSemanticObservationSource::make(io.get_executor(), clock, blocking, desktop, 50ms);
  ASSERT_TRUE(made);
  semanticSource = std::move(*made);
  auto& reader = read(*semanticSource, {window, target->processID()});
  ASSERT_TRUE(runUntil([&] { return !testing::eventsOf(reader).empty(); }));
  EXPECT_EQ(testing::factsOf(testing::eventsOf(reader)[0]),
            (std::vector<WindowObservedFact>{WindowObservedFact::fullscreen{WindowFullscreen::windowed},
                                             WindowObservedFact::spacePhase{DesktopSpacePhase::stable}}));

  ASSERT_TRUE(target->expectOk("fullscreen main"));
  ASSERT_TRUE(runUntil([&] {
    return latest(reader, WindowObservedFactKind::fullscreen) ==
           WindowObservedFact(WindowObservedFact::fullscreen{WindowFullscreen::fullscreen});
  }));
  EXPECT_EQ(latest(reader, WindowObservedFactKind::spacePhase),
            WindowObservedFact(WindowObservedFact::spacePhase{DesktopSpacePhase::stable}));
}

}  // namespace
}  // namespace wayfern
