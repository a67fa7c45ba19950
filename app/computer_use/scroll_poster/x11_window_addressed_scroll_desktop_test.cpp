// On a desktop of the test's own (Xvfb + openbox): scroll batches posted to a window of another
// connection reach the deepest child under the point as wheel buttons, a drag stays with the window its
// press reached, the pointer stays where it was, and a GTK 4 window, which reads no sent core events,
// is refused instead of swallowing the batch.
#include <gtest/gtest.h>

#include <poll.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>

#include "app/computer_use/scroll_poster/window_addressed_scroll_poster.hpp"
#include "app/computer_use/scroll_poster/x11_window_addressed_event_framework.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

struct ReceivedButton {
  std::uint8_t type = 0;
  std::uint8_t button = 0;
  xcb_window_t window = XCB_NONE;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t rootX = 0;
  std::int16_t rootY = 0;
  bool sent = false;
  std::uint16_t state = 0;  // the buttons and modifiers held
  friend bool operator==(const ReceivedButton&, const ReceivedButton&) = default;
  friend void PrintTo(const ReceivedButton& event, std::ostream* out) {
    *out << (event.type == XCB_BUTTON_PRESS ? "press " : event.type == XCB_BUTTON_RELEASE ? "release " : "motion ")
         << int(event.button) << " on " << event.window << " at " << event.x << "," << event.y << " (screen " << event.rootX
         << "," << event.rootY << ")" << (event.sent ? " sent" : "") << " state " << event.state;
  }
};

class WindowAddressedScrollOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    framework_ = X11WindowAddressedEventFramework::open(session_->displayName(), 2s);
    ASSERT_NE(framework_, nullptr);
    auto receiver = platform::XcbConnection::open(session_->displayName());
    ASSERT_TRUE(receiver) << receiver.error().describe();
    receiver_ = std::move(*receiver);
  }
  void TearDown() override {
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // A scroll batch, or a batch of buttons, posted to its end.
  std::expected<void, ComputerScrollWindowRoutingFailure> post(std::vector<MacOSComputerWindowAddressedEvent> batch,
                                                               bool buttons = false) {
    const MacOSComputerWindowAddressedScrollPoster poster(clock_, framework_);
    auto outcome = boost::asio::co_spawn(io_, buttons ? poster.postButtons(std::move(batch)) : poster.post(std::move(batch)),
                                         boost::asio::use_future);
    io_.run_for(5s);
    EXPECT_EQ(outcome.wait_for(0s), std::future_status::ready) << "the batch did not end";
    return outcome.get();
  }

  static MacOSComputerWindowAddressedEvent pointerEvent(MacOSComputerPointerEventType type, std::uint32_t windowID,
                                                        platform::DesktopPoint screen, platform::DesktopPoint local) {
    MacOSComputerWindowAddressedEvent event;
    event.event.type = type;
    event.route = {.processID = 1, .windowID = windowID, .screenPoint = screen, .windowLocalPoint = local};
    return event;
  }

  static MacOSComputerWindowAddressedEvent scroll(std::uint32_t windowID, platform::DesktopPoint screen,
                                                  platform::DesktopPoint local, std::int32_t firstWheel,
                                                  std::int32_t secondWheel = 0) {
    MacOSComputerWindowAddressedEvent event;
    event.event.type = MacOSComputerPointerEventType::scrollWheel;
    event.event.firstWheel = firstWheel;
    event.event.secondWheel = secondWheel;
    event.route = {.processID = 1, .windowID = windowID, .screenPoint = screen, .windowLocalPoint = local};
    return event;
  }

  // The receiver's next button or motion event; nullopt when none comes within `limit`.
  std::optional<ReceivedButton> nextButton(std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      while (auto event = receiver_->nextEvent()) {
        const auto type = event->response_type & 0x7f;
        if (type != XCB_BUTTON_PRESS && type != XCB_BUTTON_RELEASE && type != XCB_MOTION_NOTIFY) continue;
        // Presses, releases and motions share one layout.
        const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event.get());
        return ReceivedButton{static_cast<std::uint8_t>(type), button->detail, button->event, button->event_x,
                              button->event_y, button->root_x, button->root_y, (event->response_type & 0x80) != 0,
                              button->state};
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return std::nullopt;
      pollfd readable{receiver_->descriptor(), POLLIN, 0};
      if (::poll(&readable, 1, static_cast<int>(left.count())) > 0 && !receiver_->readAvailable()) return std::nullopt;
    }
  }

  std::pair<std::int16_t, std::int16_t> pointer() {
    auto reply = receiver_->reply<xcb_query_pointer_reply_t>(xcb_query_pointer(receiver_->raw(), receiver_->root()),
                                                              std::chrono::steady_clock::now() + kWaitLimit);
    EXPECT_TRUE(reply);
    return reply ? std::pair{reply->get()->root_x, reply->get()->root_y} : std::pair<std::int16_t, std::int16_t>{-1, -1};
  }

  bool viewable(xcb_window_t window) {
    auto reply = receiver_->reply<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes(receiver_->raw(), window), std::chrono::steady_clock::now() + kWaitLimit);
    return reply && reply->get()->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  platform::testing::PostedWork posted_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<X11WindowAddressedEventFramework> framework_;
  std::unique_ptr<platform::XcbConnection> receiver_;
};

TEST_F(WindowAddressedScrollOnTheDesktop, WheelButtonsReachTheChildUnderThePointAndThePointerStays) {
  auto* raw = receiver_->raw();
  // A top-level that takes button events and a child that selects none: the events propagate to it.
  // It bypasses the window manager, so it shows at once where it was put.
  const xcb_window_t top = xcb_generate_id(raw);
  const std::uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
  xcb_create_window(raw, XCB_COPY_FROM_PARENT, top, receiver_->root(), 600, 400, 300, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                    values);
  const xcb_window_t child = xcb_generate_id(raw);
  xcb_create_window(raw, XCB_COPY_FROM_PARENT, child, top, 50, 40, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(raw, child);
  xcb_map_window(raw, top);
  receiver_->flush();
  ASSERT_TRUE(posted_.runUntil([&] { return viewable(child); })) << "the window was never shown";
  const auto pointerBefore = pointer();

  // Two steps down at a point inside the child, then one step left at a point outside it.
  ASSERT_TRUE(post({scroll(top, {670, 460}, {70, 60}, -106), scroll(top, {610, 410}, {10, 10}, 0, 53)}).has_value());
  const auto inChild = [&](std::uint8_t type) {
    return ReceivedButton{type, 5, top, 70, 60, 670, 460, true};
  };
  // Propagated to the top-level, the event is reported in its coordinates.
  for (int step = 0; step < 2; ++step) {
    EXPECT_EQ(nextButton(), inChild(XCB_BUTTON_PRESS));
    EXPECT_EQ(nextButton(), inChild(XCB_BUTTON_RELEASE));
  }
  EXPECT_EQ(nextButton(), (ReceivedButton{XCB_BUTTON_PRESS, 6, top, 10, 10, 610, 410, true}));
  EXPECT_EQ(nextButton(), (ReceivedButton{XCB_BUTTON_RELEASE, 6, top, 10, 10, 610, 410, true}));
  EXPECT_EQ(nextButton(200ms), std::nullopt);
  EXPECT_EQ(pointer(), pointerBefore);
}

TEST_F(WindowAddressedScrollOnTheDesktop, ADragStaysWithTheWindowItsPressReachedWithTheButtonHeld) {
  using Type = MacOSComputerPointerEventType;
  auto* raw = receiver_->raw();
  // A top-level that selects nothing and a child that takes presses and drags of the first button, as
  // a plain X client's text widget does.
  const xcb_window_t top = xcb_generate_id(raw);
  const std::uint32_t topValues[] = {1};
  xcb_create_window(raw, XCB_COPY_FROM_PARENT, top, receiver_->root(), 600, 400, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, topValues);
  const xcb_window_t child = xcb_generate_id(raw);
  const std::uint32_t childValues[] = {XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_1_MOTION};
  xcb_create_window(raw, XCB_COPY_FROM_PARENT, child, top, 50, 40, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, childValues);
  xcb_map_window(raw, child);
  xcb_map_window(raw, top);
  receiver_->flush();
  ASSERT_TRUE(posted_.runUntil([&] { return viewable(child); })) << "the window was never shown";
  const auto pointerBefore = pointer();

  // Pressed in the child, dragged out of it to the right, released there.
  ASSERT_TRUE(post({pointerEvent(Type::leftMouseDown, top, {670, 460}, {70, 60}),
                    pointerEvent(Type::leftMouseDragged, top, {800, 460}, {200, 60}),
                    pointerEvent(Type::leftMouseUp, top, {800, 460}, {200, 60})},
                   true)
                  .has_value());
  // As the server's grab of a real press would: all in the child's coordinates, the button held after the press.
  EXPECT_EQ(nextButton(), (ReceivedButton{XCB_BUTTON_PRESS, 1, child, 20, 20, 670, 460, true, 0}));
  EXPECT_EQ(nextButton(), (ReceivedButton{XCB_MOTION_NOTIFY, 0, child, 150, 20, 800, 460, true, XCB_BUTTON_MASK_1}));
  EXPECT_EQ(nextButton(), (ReceivedButton{XCB_BUTTON_RELEASE, 1, child, 150, 20, 800, 460, true, XCB_BUTTON_MASK_1}));
  EXPECT_EQ(nextButton(200ms), std::nullopt);
  EXPECT_EQ(pointer(), pointerBefore);
}

TEST_F(WindowAddressedScrollOnTheDesktop, AWindowThatReadsNoSentCoreEventsIsRefused) {
  auto target = platform::testing::DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(target) << target.error();
  const auto window = (*target)->openWindow("main", "Target main");
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE(posted_.runUntil([&] { return viewable(*window); })) << "the window was never shown";
  EXPECT_EQ(post({scroll(*window, {100, 100}, {50, 50}, -53)}),
            std::unexpected(ComputerScrollWindowRoutingFailure::of(ComputerScrollWindowRoutingFailure::Case::frameworkUnavailable)));
}

TEST_F(WindowAddressedScrollOnTheDesktop, AWindowThatIsGoneIsRefused) {
  EXPECT_EQ(post({scroll(0x7ffffff0, {100, 100}, {50, 50}, -53)}),
            std::unexpected(ComputerScrollWindowRoutingFailure::of(ComputerScrollWindowRoutingFailure::Case::frameworkUnavailable)));
}

}  // namespace
}  // namespace wayfern
