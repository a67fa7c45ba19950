// The XTest operations on an X server of the test's own: the wheel clicks of one scroll reach a window
// under the pointer that redraws each once it has redrawn after the one before, and one that never
// redraws the redraw wait apart in the server's own time, also when the server falls behind while they
// are sent (stopped for a moment, as a loaded machine stalls it).
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/input/xtest/xtest_connection.hpp"
#include "app/computer_use/pointer_input/xtest_event_operations.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using Operations = MacOSComputerXTestEventOperations;

// A plain window of a client of the test's own at the top left of the screen, taking button presses.
class PressRecorder {
 public:
  explicit PressRecorder(const std::string& displayName)
      : connection_(xcb_connect(displayName.c_str(), nullptr), xcb_disconnect) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data;
    window_ = xcb_generate_id(connection_.get());
    const std::uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE;
    xcb_create_window(connection_.get(), XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 300, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    xcb_map_window(connection_.get(), window_);
    xcb_flush(connection_.get());
  }

  bool connected() const { return xcb_connection_has_error(connection_.get()) == 0; }
  // True once the window shows (its first expose).
  bool waitUntilShown() {
    return nextEvent(XCB_EXPOSE).has_value();
  }
  // The server's times of the next `count` presses of `button`; fewer when they do not come in time.
  std::vector<xcb_timestamp_t> pressTimes(std::size_t count, std::uint8_t button) {
    std::vector<xcb_timestamp_t> times;
    while (times.size() < count) {
      const auto press = nextEvent(XCB_BUTTON_PRESS);
      if (!press) break;
      if (press->detail == button) times.push_back(press->time);
    }
    return times;
  }

 private:
  // The next event of `type` (the detail and time of a press), read within a deadline.
  struct Event {
    std::uint8_t detail;
    xcb_timestamp_t time;
  };
  std::optional<Event> nextEvent(std::uint8_t type) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    for (;;) {
      while (auto* event = xcb_poll_for_event(connection_.get())) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, std::free);
        if ((event->response_type & 0x7f) != type) continue;
        if (type != XCB_BUTTON_PRESS) return Event{0, 0};
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        return Event{press->detail, press->time};
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms || !connected()) return std::nullopt;
      pollfd readable{xcb_get_file_descriptor(connection_.get()), POLLIN, 0};
      ::poll(&readable, 1, static_cast<int>(left.count()));
    }
  }

  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
  xcb_window_t window_ = 0;
};

// Stops the X server until the scroll has been sent, or for a while when sending it waits for the
// server, as it should.
class ServerStall {
 public:
  explicit ServerStall(platform::testing::DesktopSession& session) : session_(session) {
    session_.pauseDisplayServer();
    resumer_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      sent_.wait_for(lock, 500ms, [this] { return done_; });
      session_.resumeDisplayServer();
    });
  }
  ~ServerStall() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    sent_.notify_all();
    resumer_.join();
  }

 private:
  platform::testing::DesktopSession& session_;
  std::mutex mutex_;
  std::condition_variable sent_;
  bool done_ = false;
  std::thread resumer_;
};

// A window of a client of the test's own that paints itself anew on each button press, on a thread of
// its own, first marking the moment (a property change, which the server stamps with its time).
class RedrawingWindow {
 public:
  explicit RedrawingWindow(const std::string& displayName)
      : connection_(xcb_connect(displayName.c_str(), nullptr), xcb_disconnect) {
    auto* raw = connection_.get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(raw)).data;
    window_ = xcb_generate_id(raw);
    const std::uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 300, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_EVENT_MASK, &events);
    paint_ = xcb_generate_id(raw);
    xcb_create_gc(raw, paint_, window_, 0, nullptr);
    xcb_map_window(raw, window_);
    xcb_flush(raw);
    reader_ = std::thread([this] { read(); });
  }
  ~RedrawingWindow() {
    stop_ = true;
    reader_.join();
  }

  bool connected() const { return xcb_connection_has_error(connection_.get()) == 0; }
  // The server's times of the presses and of the redraws they caused, once `count` of each came (or the
  // deadline passed).
  struct Times {
    std::vector<xcb_timestamp_t> presses;
    std::vector<xcb_timestamp_t> redraws;
  };
  Times waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kWaitLimit, [&] { return times_.presses.size() >= count && times_.redraws.size() >= count; });
    return times_;
  }
  bool waitUntilShown() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWaitLimit, [&] { return shown_; });
  }

 private:
  void read() {
    auto* raw = connection_.get();
    std::uint32_t shade = 0;
    while (!stop_ && connected()) {
      pollfd readable{xcb_get_file_descriptor(raw), POLLIN, 0};
      ::poll(&readable, 1, 50);  // wakes to see whether to stop
      while (auto* event = xcb_poll_for_event(raw)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, std::free);
        const auto type = event->response_type & 0x7f;
        std::lock_guard lock(mutex_);
        if (type == XCB_EXPOSE) shown_ = true;
        if (type == XCB_PROPERTY_NOTIFY) times_.redraws.push_back(reinterpret_cast<const xcb_property_notify_event_t*>(event)->time);
        if (type == XCB_BUTTON_PRESS) {
          times_.presses.push_back(reinterpret_cast<const xcb_button_press_event_t*>(event)->time);
          xcb_change_property(raw, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1, "r");
          shade = (shade + 0x402010) & 0xffffff;
          xcb_change_gc(raw, paint_, XCB_GC_FOREGROUND, &shade);
          const xcb_rectangle_t whole{0, 0, 300, 300};
          xcb_poly_fill_rectangle(raw, window_, paint_, 1, &whole);
          xcb_flush(raw);
        }
        changed_.notify_all();
      }
    }
  }

  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
  xcb_window_t window_ = 0;
  xcb_gcontext_t paint_ = 0;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool shown_ = false;
  Times times_;
  std::thread reader_;
};

// The X server of the test's own, and the XTest operations on it, the pointer moved over the test's
// window once it shows.
class XTestWheelClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = platform::testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
    ASSERT_TRUE(started) << started.error();
    session = std::move(*started);
    auto opened = openXTestConnection(session->displayName(), "which the wheel clicks need");
    ASSERT_TRUE(opened) << opened.error();
    connection = std::move(*opened);
    operations.emplace(*connection, pause, std::chrono::duration_cast<std::chrono::milliseconds>(kXTestServerDeadline));
  }
  // A scroll down by `clicks` at the pointer, which it moves there first.
  MacOSComputerPointerEvent scrollDown(int clicks) {
    EXPECT_EQ(operations->moveCursor({150, 150}), 0);
    MacOSComputerPointerEvent scroll;
    scroll.type = MacOSComputerPointerEventType::scrollWheel;
    scroll.location = {150, 150};
    scroll.firstWheel = -clicks * Operations::kScrollPixelsPerWheelStep;
    return scroll;
  }

  std::unique_ptr<platform::testing::DesktopSession> session;
  std::unique_ptr<platform::XcbConnection> connection;
  const MacOSComputerSteadyPause pause;
  std::optional<Operations> operations;
};

TEST_F(XTestWheelClicks, ReachAWindowThatRedrawsEachOnceItHasRedrawnAfterTheOneBefore) {
  RedrawingWindow window(session->displayName());
  ASSERT_TRUE(window.connected());
  ASSERT_TRUE(window.waitUntilShown());
  operations->post(scrollDown(10));
  const auto times = window.waitFor(10);
  ASSERT_EQ(times.presses.size(), 10u);
  ASSERT_EQ(times.redraws.size(), 10u);
  bool soonerThanTheWait = false;
  for (std::size_t click = 1; click < times.presses.size(); ++click) {
    EXPECT_GE(times.presses[click], times.redraws[click - 1]) << "click " << click << " came before the window redrew";
    soonerThanTheWait = soonerThanTheWait || times.presses[click] - times.presses[click - 1] < Operations::kWheelRedrawWait.count() - 1;
  }
  EXPECT_TRUE(soonerThanTheWait) << "the clicks waited the whole redraw wait though the window redrew";
}

TEST_F(XTestWheelClicks, ReachAWindowThatDoesNotRedrawTheRedrawWaitApartInTheServersTimeEvenWhenTheServerFallsBehind) {
  PressRecorder recorder(session->displayName());
  ASSERT_TRUE(recorder.connected());
  ASSERT_TRUE(recorder.waitUntilShown());
  const auto scroll = scrollDown(5);
  for (const bool serverFallsBehind : {false, true}) {
    SCOPED_TRACE(serverFallsBehind ? "a server that falls behind" : "a server that keeps up");
    {
      std::optional<ServerStall> stall;
      if (serverFallsBehind) stall.emplace(*session);
      operations->post(scroll);
    }
    // Button 5 scrolls down.
    const auto times = recorder.pressTimes(5, 5);
    ASSERT_EQ(times.size(), 5u);
    for (std::size_t click = 1; click < times.size(); ++click) {
      // The server's clock counts whole milliseconds.
      EXPECT_GE(times[click] - times[click - 1], Operations::kWheelRedrawWait.count() - 1) << "click " << click;
    }
  }
}

}  // namespace
}  // namespace wayfern
