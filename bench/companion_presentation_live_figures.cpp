// Live figures of the companion on a desktop of its own, printed as "figure <run> <counter> <value>"
// lines for ./dev bench: from the target's ConfigureNotify at a new frame to the panel's own
// ConfigureNotify beside it, with the observation controller's snapshot of the new frame timed in the
// same moves; and a two-second drag of the panel's header at 60 Hz, the target's lag behind the pointer
// counted in frames and the most target moves in flight at once, beside the lag of the target moved by
// a pager's bare requests at the same pace (the floor: the window manager's own).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/companion/presentation/live_tests/live_companion_desktop_fixture.hpp"
#include "bench/side_by_side.hpp"
#include "bench/short_run.hpp"

namespace wayfern::companion_live_figures {
namespace {

using companion_live_tests::LiveCompanionDesktopTest;
using wayfern::testing::ScreenFrame;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}
void printFigure(const char* run, const char* counter, double value) {
  std::printf("figure %s %s %.3f\n", run, counter, value);
  std::fflush(stdout);
}

// The ConfigureNotify events of chosen windows, read over a connection of the figures' own.
class ConfigureEvents {
 public:
  explicit ConfigureEvents(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {}
  ~ConfigureEvents() { xcb_disconnect(connection_); }
  void watch(std::uint32_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }
  // The windows that had a ConfigureNotify since the last call.
  std::vector<std::uint32_t> configured() {
    std::vector<std::uint32_t> windows;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
        windows.push_back(reinterpret_cast<xcb_configure_notify_event_t*>(event)->window);
      }
      std::free(event);
    }
    return windows;
  }

 private:
  xcb_connection_t* connection_;
};

class CompanionLiveFigures : public LiveCompanionDesktopTest {
 protected:
  // Beside: the panel's left edge against the target's right edge, and their tops, as the server has them
  // now (the desktop layer's readings may not have heard of the move yet).
  std::optional<std::pair<int, int>> beside(std::uint32_t target) {
    const auto frame = server().frameOf(target);
    const auto panel = panelFrame();
    if (!frame || !panel) return std::nullopt;
    return std::pair{panel->x - (frame->x + frame->width), panel->y - frame->y};
  }
  // The companion of a 600 x 500 target window shown, and where its panel rests beside it.
  void showBesideTheTarget() {
    identity = openTargetWindow("report", 100, 150, 600, 500);
    ASSERT_NO_FATAL_FAILURE(startCompanion(identity));
    pumpFor(500ms);
    const auto place = beside(identity.windowID);
    ASSERT_TRUE(place);
    resting = *place;
  }
  // The target moved `stride` pixels left every 60th of a second for `steps` steps by a pager's
  // _NET_MOVERESIZE_WINDOW on a connection of its own, each step's lag read as the drag's is.
  std::vector<double> bareMoveLags(int steps, int stride) {
    xcb_connection_t* pager = xcb_connect(suite_.session->displayName().c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(pager)).data->root;
    const char name[] = "_NET_MOVERESIZE_WINDOW";
    auto* atom = xcb_intern_atom_reply(pager, xcb_intern_atom(pager, 0, sizeof(name) - 1, name), nullptr);
    const xcb_atom_t moveResize = atom ? atom->atom : XCB_NONE;
    std::free(atom);
    const ScreenFrame from = *outerFrame(identity.windowID);
    std::vector<double> lags;
    const auto begin = Clock::now();
    for (int step = 1; step <= steps; ++step) {
      xcb_client_message_event_t event{};
      event.response_type = XCB_CLIENT_MESSAGE;
      event.format = 32;
      event.window = identity.windowID;
      event.type = moveResize;
      event.data.data32[0] = 1u | (1u << 8) | (1u << 9) | (2u << 12);  // north-west gravity, x and y, a pager
      event.data.data32[1] = static_cast<std::uint32_t>(from.x - step * stride);
      event.data.data32[2] = static_cast<std::uint32_t>(from.y);
      xcb_send_event(pager, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&event));
      xcb_flush(pager);
      runUntil([&] { return Clock::now() >= begin + step * std::chrono::microseconds(16667); }, 100ms);
      if (const auto frame = outerFrame(identity.windowID)) {
        lags.push_back(double(step) - double(from.x - frame->x) / stride);
      }
    }
    xcb_disconnect(pager);
    return lags;
  }
  static bool withinAPixel(std::pair<int, int> one, std::pair<int, int> other) {
    return std::abs(one.first - other.first) <= 1 && std::abs(one.second - other.second) <= 1;
  }

  WindowIdentity identity{};
  std::pair<int, int> resting;
};

TEST_F(CompanionLiveFigures, TargetConfigureToThePanelsConfigureBesideIt) {
  ASSERT_NO_FATAL_FAILURE(showBesideTheTarget());
  ConfigureEvents events(suite_.session->displayName());
  events.watch(identity.windowID);
  events.watch(panelWindow());
  std::vector<double> panelTimes, snapshotTimes, aboveSnapshot;
  const auto moves = wayfern::bench::measuredOrShort(40, 4);
  for (int move = 0; move < moves; ++move) {
    const int x = move % 2 == 0 ? 260 : 100;
    const std::string request = "move report " + std::to_string(x) + " 150";
    ASSERT_TRUE(target_->expectOk(request));
    // On a loaded machine the target program sometimes drops a move that follows its last one closely;
    // asked again, it moves.
    auto askAgainAt = Clock::now() + 1s;
    std::optional<Clock::time_point> targetAt, panelAt, snapshotAt;
    // Stamped when the coordinator takes the snapshot in, not at the next turn of the loop.
    const auto observer = coordinator->addChangeObserver([&](CompanionPresentationCoordinator::Field) {
      const auto& snapshot = coordinator->latestSnapshot();
      const auto* known =
          snapshot ? std::get_if<WindowFact<WindowGeometry>::known>(&snapshot->geometry.value) : nullptr;
      if (targetAt && !snapshotAt && known && std::abs(known->candidate.value.frame.rawValue.x - x) <= 10) {
        snapshotAt = Clock::now();
      }
    });
    const bool followed = runUntil(
        [&] {
          const auto now = Clock::now();
          for (const std::uint32_t window : events.configured()) {
            const auto frame = server().frameOf(identity.windowID);
            if (window == identity.windowID && !targetAt && frame && std::abs(frame->x - x) <= 10) targetAt = now;
            const auto place = beside(identity.windowID);
            if (window == panelWindow() && targetAt && place && withinAPixel(*place, resting)) panelAt = now;
          }
          if (!targetAt && now > askAgainAt) {
            askAgainAt = now + 1s;
            if (!target_->expectOk(request)) return true;
          }
          return panelAt && snapshotAt;
        },
        5s);
    coordinator->removeChangeObserver(observer);
    const auto place = beside(identity.windowID);
    ASSERT_TRUE(followed) << "move " << move << ": the panel did not follow to " << x << " (target seen: " << bool(targetAt)
                          << ", panel beside it: " << bool(panelAt) << ", snapshot: " << bool(snapshotAt)
                          << "; panel at " << (place ? place->first : 0) << "," << (place ? place->second : 0)
                          << " from the target, resting at " << resting.first << "," << resting.second << ")";
    panelTimes.push_back(millisecondsBetween(*targetAt, *panelAt));
    snapshotTimes.push_back(millisecondsBetween(*targetAt, *snapshotAt));
    aboveSnapshot.push_back(panelTimes.back() - snapshotTimes.back());
    pumpFor(50ms);
  }
  printFigure("CompanionPanelFollowsTargetConfigure", "panel_ms", bench::medianOf(panelTimes));
  printFigure("CompanionPanelFollowsTargetConfigure", "panel_p99_ms", bench::percentileOf(panelTimes, 0.99));
  printFigure("CompanionPanelFollowsTargetConfigure", "snapshot_ms", bench::medianOf(snapshotTimes));
  printFigure("CompanionPanelFollowsTargetConfigure", "snapshot_p99_ms", bench::percentileOf(snapshotTimes, 0.99));
  printFigure("CompanionPanelFollowsTargetConfigure", "above_snapshot_ms", bench::medianOf(aboveSnapshot));
}

// A person's drag of the panel's header: the coordinator moves the target along with the panel. At each
// 60 Hz step, the target's lag behind the pointer in steps (frames); the most target moves in flight at
// once counted on the coordinator's calls to the target window operator.
TEST_F(CompanionLiveFigures, ATwoSecondHeaderDragAtSixtyHertz) {
  ASSERT_NO_FATAL_FAILURE(showBesideTheTarget());
  const ScreenFrame start = *outerFrame(identity.windowID);
  constexpr int kSteps = 120, kStride = 4;
  std::vector<double> lags;
  targetOperator->resetCounts();
  dragPanelHeader(kSteps, kStride, [&](int step) {
    if (const auto frame = outerFrame(identity.windowID)) lags.push_back(double(step) - double(frame->x - start.x) / kStride);
  });
  pumpFor(500ms);
  ASSERT_GT(targetOperator->calls(), 0) << "the coordinator never moved the target";
  const auto place = beside(identity.windowID);
  ASSERT_TRUE(place && withinAPixel(*place, resting)) << "the target did not end beside the panel";
  ASSERT_GT(outerFrame(identity.windowID)->x, start.x + kSteps * kStride / 2) << "the target did not follow the drag";
  printFigure("CompanionHeaderDragAtSixtyHertz", "lag_frames", bench::medianOf(lags));
  printFigure("CompanionHeaderDragAtSixtyHertz", "lag_p99_frames", bench::percentileOf(lags, 0.99));
  printFigure("CompanionHeaderDragAtSixtyHertz", "most_moves_in_flight", targetOperator->mostInFlight());
  printFigure("CompanionHeaderDragAtSixtyHertz", "target_moves", targetOperator->calls());
  const auto bareLags = bareMoveLags(kSteps, kStride);
  ASSERT_FALSE(bareLags.empty()) << "the target's frame was never read during the pager's moves";
  printFigure("CompanionHeaderDragAtSixtyHertz", "bare_lag_frames", bench::medianOf(bareLags));
  printFigure("CompanionHeaderDragAtSixtyHertz", "bare_lag_p99_frames", bench::percentileOf(bareLags, 0.99));
}

}  // namespace
}  // namespace wayfern::companion_live_figures
