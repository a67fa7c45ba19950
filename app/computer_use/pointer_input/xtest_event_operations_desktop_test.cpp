// The XTest operations on an X server of the test's own: the wheel clicks of one scroll reach the window
// under the pointer the spacing apart in the server's own time, also when the server falls behind while
// they are sent (stopped for a moment, as a loaded machine stalls it).
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/input/xtest/xtest_connection.hpp"
#include "app/computer_use/pointer_input/xtest_event_operations.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace wayfern {
namespace {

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
    const auto deadline = std::chrono::steady_clock::now() + 10s;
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

TEST(XTestWheelClicks, ReachTheWindowTheSpacingApartInTheServersTimeEvenWhenTheServerFallsBehind) {
  auto session = platform::testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
  ASSERT_TRUE(session) << session.error();
  PressRecorder recorder((*session)->displayName());
  ASSERT_TRUE(recorder.connected());
  ASSERT_TRUE(recorder.waitUntilShown());
  auto connection = openXTestConnection((*session)->displayName(), "which the wheel clicks need");
  ASSERT_TRUE(connection) << connection.error();
  const MacOSComputerSteadyPause pause;
  Operations operations(**connection, pause, std::chrono::duration_cast<std::chrono::milliseconds>(kXTestServerDeadline));
  ASSERT_EQ(operations.moveCursor({150, 150}), 0);

  MacOSComputerPointerEvent scroll;
  scroll.type = MacOSComputerPointerEventType::scrollWheel;
  scroll.location = {150, 150};
  scroll.firstWheel = -5 * Operations::kScrollPixelsPerWheelStep;
  for (const bool serverFallsBehind : {false, true}) {
    SCOPED_TRACE(serverFallsBehind ? "a server that falls behind" : "a server that keeps up");
    {
      std::optional<ServerStall> stall;
      if (serverFallsBehind) stall.emplace(**session);
      operations.post(scroll);
    }
    // Button 5 scrolls down.
    const auto times = recorder.pressTimes(5, 5);
    ASSERT_EQ(times.size(), 5u);
    for (std::size_t click = 1; click < times.size(); ++click) {
      // The server's clock counts whole milliseconds.
      EXPECT_GE(times[click] - times[click - 1], Operations::kWheelClickSpacing.count() - 1) << "click " << click;
    }
  }
}

}  // namespace
}  // namespace wayfern
