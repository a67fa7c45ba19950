// Why the hand-over back from a full-screen tile accepts window-server geometry from just before the exit
// began: on a desktop of the test's own with a real EWMH window manager (openbox), the window-server sources
// watch the desktop target leave full screen as a person does it, through the window manager.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/companion/presentation/drag_and_spaces/companion_fullscreen_exit_resolution.hpp"
#include "app/windows/window_server_source/cg_window_server_observation_source.hpp"
#include "app/windows/window_server_source/sky_light_window_semantic_observation_source.hpp"
#include "app/windows/window_server_source/testing/x11_source_session.hpp"
#include "platform/desktop/testing/program_on_desktop.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using WallTime = std::chrono::system_clock::time_point;

class CompanionFullscreenExitOnX11Test : public testing::X11SourceSession {
 protected:
  void TearDown() override {
    readers.clear();
    frames_.reset();
    states_.reset();
    io.poll();
    X11SourceSession::TearDown();
  }

  // Each observation of `kind` read so far, with when the window server saw it.
  struct Seen {
    WindowObservedFact fact;
    WallTime observedAt;
  };
  static std::vector<Seen> seen(const testing::SourceEventReader& reader, WindowObservedFactKind kind) {
    std::vector<Seen> found;
    for (const auto& event : testing::eventsOf(reader)) {
      const auto* observed = std::get_if<WindowObservationEvent::observed>(&event.value);
      if (observed == nullptr) continue;
      for (const auto& observation : observed->batch.observations()) {
        if (observation.fact.kind() == kind) found.push_back({observation.fact, observation.evidence.primary().observedAt});
      }
    }
    return found;
  }
  static std::optional<GeometryRect> frameOf(const WindowObservedFact& fact) {
    const auto* geometry = std::get_if<WindowObservedFact::geometry>(&fact.value);
    return geometry ? std::optional(geometry->value.frame.rawValue) : std::nullopt;
  }
  static bool isFullscreen(const std::vector<Seen>& states, WindowFullscreen value) {
    return !states.empty() && states.back().fact == WindowObservedFact(WindowObservedFact::fullscreen{value});
  }

  std::shared_ptr<CGWindowServerObservationSource> frames_;
  std::shared_ptr<SkyLightWindowSemanticObservationSource> states_;
};

// The window manager gives the window its windowed frame, then drops the full-screen state, and the frame is
// not reported again: the exit, which begins once the state has dropped, must take geometry from just before.
TEST_F(CompanionFullscreenExitOnX11Test, LeavingFullScreenTheWindowedFrameComesBeforeTheStateDropsAndNotAfter) {
  const auto window = openTargetWindow("main");
  const WindowIdentity identity{window, target->processID()};
  auto frames = CGWindowServerObservationSource::make(io.get_executor(), clock, {topology, desktop, desktop}, 50ms);
  ASSERT_TRUE(frames);
  frames_ = std::move(*frames);
  auto states = SkyLightWindowSemanticObservationSource::make(io.get_executor(), clock, blocking, desktop, 50ms);
  ASSERT_TRUE(states);
  states_ = std::move(*states);
  auto& frameReader = read(*frames_, identity);
  auto& stateReader = read(*states_, identity);
  ASSERT_TRUE(runUntil([&] { return isFullscreen(seen(stateReader, WindowObservedFactKind::fullscreen), WindowFullscreen::windowed); }));
  ASSERT_TRUE(runUntil([&] { return !seen(frameReader, WindowObservedFactKind::geometry).empty(); }));
  const auto windowed = frameOf(seen(frameReader, WindowObservedFactKind::geometry).back().fact);

  ASSERT_TRUE(target->expectOk("fullscreen main"));
  ASSERT_TRUE(runUntil([&] {
    return isFullscreen(seen(stateReader, WindowObservedFactKind::fullscreen), WindowFullscreen::fullscreen) &&
           frameOf(seen(frameReader, WindowObservedFactKind::geometry).back().fact) != windowed;
  }));
  const std::size_t framesBefore = seen(frameReader, WindowObservedFactKind::geometry).size();

  ASSERT_TRUE(platform::testing::runProgramOnDesktop(
      *session, "/usr/bin/wmctrl", {"-i", "-r", std::to_string(window), "-b", "remove,fullscreen"},
      [this](const std::function<bool()>& done, std::chrono::milliseconds timeout) { return runUntil(done, timeout); }));
  ASSERT_TRUE(runUntil([&] { return isFullscreen(seen(stateReader, WindowObservedFactKind::fullscreen), WindowFullscreen::windowed); }));
  const WallTime stateDropped = seen(stateReader, WindowObservedFactKind::fullscreen).back().observedAt;
  // Whatever the window server still had to say of the window's frame.
  runUntil([] { return false; }, 500ms);

  const auto all = seen(frameReader, WindowObservedFactKind::geometry);
  const std::vector<Seen> after(all.begin() + static_cast<std::ptrdiff_t>(framesBefore), all.end());
  ASSERT_FALSE(after.empty()) << "the window server never reported the windowed frame";
  EXPECT_EQ(frameOf(after.back().fact), windowed);
  const WallTime latestFrame = std::ranges::max(after, {}, &Seen::observedAt).observedAt;
  EXPECT_LE(latestFrame, stateDropped) << "a frame reported after the state dropped would satisfy the strict rule";

  // The exit begins no earlier than the state dropped: strictly later geometry never comes, and the lead
  // takes the frame that did.
  const auto strict = CompanionFullscreenExitGeometryEvidenceRequirement::observedAfter{stateDropped};
  EXPECT_FALSE(CompanionFullscreenExitGeometryEvidenceRequirement{strict}.isSatisfiedBy(latestFrame));
  EXPECT_TRUE(CompanionFullscreenExitGeometryEvidenceRequirement::forExitBeginning(std::nullopt, stateDropped)
                  .isSatisfiedBy(latestFrame))
      << "the frame came " << std::chrono::duration_cast<std::chrono::milliseconds>(stateDropped - latestFrame).count()
      << " ms before the state dropped";
}

}  // namespace
}  // namespace wayfern
