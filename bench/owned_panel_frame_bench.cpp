// A frame change of one of our visible panels, on a display of its own (Xvfb, openbox): `setFrame`
// until it returns, which is when the X server's ConfigureNotify for the new frame came back, beside a
// bare override-redirect window of XCB moved and resized to the same frames with the wait for its
// ConfigureNotify (what the server itself takes). The panel moves and changes size each time.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtk/gtk.h>

#include "app/owned_windows/owned_panel.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace {

using namespace wayfern;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "owned_panel_frame_bench: %s\n", why.c_str());
  std::abort();
}

// A window of XCB alone, override-redirect and mapped, moved as the panel is.
class BareWindow {
 public:
  explicit BareWindow(const std::string& displayName) : connection_(xcb_connect(displayName.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_)) fail("no connection to " + displayName);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const std::array<std::uint32_t, 2> values{1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values.data());
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
  }
  ~BareWindow() { xcb_disconnect(connection_); }

  void moveTo(const OwnedPanel::PixelFrame& frame) {
    const std::array<std::uint32_t, 4> values{std::uint32_t(frame.x), std::uint32_t(frame.y),
                                              std::uint32_t(frame.width), std::uint32_t(frame.height)};
    xcb_configure_window(connection_, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values.data());
    xcb_flush(connection_);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      const bool done = (event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY &&
                        reinterpret_cast<xcb_configure_notify_event_t*>(event)->x == frame.x &&
                        reinterpret_cast<xcb_configure_notify_event_t*>(event)->width == frame.width;
      std::free(event);
      if (done) return;
    }
    fail("the bare window's connection broke");
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t window_ = 0;
};

void FrameChangeOfAVisiblePanelAgainstABareWindow(benchmark::State& state) {
  auto session = platform::testing::DesktopSession::start();
  if (!session) fail(session.error());
  ::setenv("DISPLAY", (*session)->displayName().c_str(), 1);
  ::setenv("GDK_BACKEND", "x11", 1);
  ::setenv("GSK_RENDERER", "cairo", 1);
  gtk_init();
  const double screenHeight = 1024;
  OwnedPanelOptions options;
  options.frame = {{100, 100, 300, 400}};
  options.content = gtk_label_new("Panel");
  options.topLeftReferenceMaxY = [&] { return screenHeight; };
  auto panel = OwnedPanel::create(std::move(options));
  if (!panel) fail(panel.error());
  (*panel)->orderFront();
  BareWindow bare((*session)->displayName());

  std::vector<double> panelTimes;
  std::vector<double> bareTimes;
  int step = 0;
  for (auto _ : state) {
    ++step;
    const OwnedPanel::PixelFrame frame{100 + (step % 40) * 5, 80 + (step % 7) * 3, 300 + (step % 2) * 20, 400};
    const AppKitGlobalRect global{{double(frame.x), screenHeight - frame.y - frame.height, double(frame.width),
                                   double(frame.height)}};
    auto movePanel = [&] { (*panel)->setFrame(global); };
    auto moveBare = [&] { bare.moveTo(frame); };
    panelTimes.push_back(bench::microsecondsOf(movePanel));
    bareTimes.push_back(bench::microsecondsOf(moveBare));
    // GTK draws the new size, as it would between two moves of a panel that follows a window.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  const auto placed = (*panel)->read().frame;
  if (!placed || placed->rawValue.standardizedWidth() < 300) fail("the panel did not take its frames");
  const double panelMedian = bench::medianOf(panelTimes);
  const double bareMedian = bench::medianOf(bareTimes);
  state.counters["figure_us"] = panelMedian;
  state.counters["p99_us"] = bench::percentileOf(panelTimes, 0.99);
  state.counters["baseline_us"] = bareMedian;
  state.counters["baseline_p99_us"] = bench::percentileOf(bareTimes, 0.99);
  state.counters["ratio"] = bareMedian > 0 ? panelMedian / bareMedian : 0;
  (*panel)->close();
}
BENCHMARK(FrameChangeOfAVisiblePanelAgainstABareWindow)
    ->Iterations(wayfern::bench::measuredOrShort(300))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
