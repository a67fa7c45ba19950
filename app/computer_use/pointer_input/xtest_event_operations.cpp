#include "app/computer_use/pointer_input/xtest_event_operations.hpp"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {

namespace {

using OperationType = MacOSComputerPointerEventType;

// Buttons by the events' index (left 0, right 1, middle 2).
std::uint8_t xButton(std::int64_t buttonNumber) {
  switch (buttonNumber) {
    case 1: return 3;
    case 2: return 2;
    default: return 1;
  }
}

std::int16_t coordinate(double value) { return static_cast<std::int16_t>(std::lround(value)); }

}  // namespace

std::int64_t MacOSComputerXTestEventOperations::wheelSteps(std::int32_t wheel) {
  if (wheel == 0) return 0;
  const auto steps = std::llround(std::abs(static_cast<double>(wheel)) / kScrollPixelsPerWheelStep);
  return std::max<std::int64_t>(steps, 1);
}

std::optional<platform::DesktopPoint> MacOSComputerXTestEventOperations::pointerLocation() {
  auto pointer = connection_.reply<xcb_query_pointer_reply_t>(
      xcb_query_pointer(connection_.raw(), connection_.root()), std::chrono::steady_clock::now() + deadline_);
  if (!pointer) return std::nullopt;
  return platform::DesktopPoint{static_cast<double>(pointer->get()->root_x), static_cast<double>(pointer->get()->root_y)};
}

std::int32_t MacOSComputerXTestEventOperations::moveCursor(platform::DesktopPoint point) {
  motion(point);
  // The server answers in order: once it answers this, it has moved the pointer.
  const bool confirmed = connection_
                             .reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_.raw()),
                                                                 std::chrono::steady_clock::now() + deadline_)
                             .has_value();
  return confirmed ? 0 : kCursorMoveUnconfirmed;
}

void MacOSComputerXTestEventOperations::post(const MacOSComputerPointerEvent& event) {
  switch (event.type) {
    case OperationType::mouseMoved:
    case OperationType::leftMouseDragged: motion(event.location); break;
    case OperationType::leftMouseDown:
    case OperationType::rightMouseDown:
    case OperationType::otherMouseDown: button(XCB_BUTTON_PRESS, xButton(event.buttonNumber)); break;
    case OperationType::leftMouseUp:
    case OperationType::rightMouseUp:
    case OperationType::otherMouseUp: button(XCB_BUTTON_RELEASE, xButton(event.buttonNumber)); break;
    case OperationType::scrollWheel: wheel(event); break;
  }
  xcb_flush(connection_.raw());
}

std::array<xcb_rectangle_t, 2> MacOSComputerXTestEventOperations::wheelRedrawBands(platform::DesktopPoint point) {
  const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_.raw())).data;
  std::int32_t left = 0;
  std::int32_t right = screen->width_in_pixels;
  const auto until = std::chrono::steady_clock::now() + deadline_;
  const auto pointer = connection_.reply<xcb_query_pointer_reply_t>(xcb_query_pointer(connection_.raw(), connection_.root()), until);
  if (pointer && pointer->get()->child != XCB_NONE) {
    if (const auto frame = connection_.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection_.raw(), pointer->get()->child), until)) {
      left = std::max<std::int32_t>(frame->get()->x, 0);
      right = std::min<std::int32_t>(frame->get()->x + frame->get()->width, right);
    }
  }
  const auto y = coordinate(point.y);
  const auto band = [&](std::int32_t top, std::int32_t bottom) {
    top = std::clamp<std::int32_t>(top, 0, screen->height_in_pixels - 1);
    bottom = std::clamp<std::int32_t>(bottom, top + 1, screen->height_in_pixels);
    return xcb_rectangle_t{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                           static_cast<std::uint16_t>(std::max(right - left, 1)), static_cast<std::uint16_t>(bottom - top)};
  };
  return {band(y - kScrollPixelsPerWheelStep, y - kPointerRowHalfHeight), band(y + kPointerRowHalfHeight, y + kScrollPixelsPerWheelStep)};
}

std::vector<std::uint8_t> MacOSComputerXTestEventOperations::bandPixels(const std::array<xcb_rectangle_t, 2>& bands) {
  std::vector<std::uint8_t> pixels;
  for (const auto& band : bands) {
    const auto image = connection_.reply<xcb_get_image_reply_t>(
        xcb_get_image(connection_.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, connection_.root(), band.x, band.y, band.width, band.height, ~0u),
        std::chrono::steady_clock::now() + deadline_);
    if (!image) return {};
    const auto* data = xcb_get_image_data(image->get());
    pixels.insert(pixels.end(), data, data + xcb_get_image_data_length(image->get()));
  }
  return pixels;
}

bool MacOSComputerXTestEventOperations::awaitRedraw(const std::array<xcb_rectangle_t, 2>& bands,
                                                    const std::vector<std::uint8_t>& beforeTheClick) {
  // Timed from when the server has handled the click: a server that falls behind (a loaded machine)
  // would otherwise hand the queued clicks to the window at once.
  connection_.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_.raw()), std::chrono::steady_clock::now() + deadline_);
  const auto until = std::chrono::steady_clock::now() + kWheelRedrawWait;
  for (;;) {
    const auto now = bandPixels(bands);
    if (std::chrono::steady_clock::now() >= until || (!now.empty() && now != beforeTheClick)) return true;
    if (!pause_.pause(kWheelRedrawPoll, cancellation_)) return false;
  }
}

void MacOSComputerXTestEventOperations::wheel(const MacOSComputerPointerEvent& event) {
  std::int64_t sent = 0;
  const auto bands = wheelRedrawBands(event.location);
  std::vector<std::uint8_t> beforeTheClick;
  // Buttons 4 and 5 scroll up and down, 6 and 7 left and right; a negative wheel scrolls down or right.
  // False once cancelled between two clicks.
  const auto clicks = [&](std::int32_t wheel, std::uint8_t towards, std::uint8_t away) {
    const auto wheelButton = wheel < 0 ? towards : away;
    for (std::int64_t step = 0; step < wheelSteps(wheel); ++step, ++sent) {
      if (sent > 0 && sent < kPacedWheelClicks && !awaitRedraw(bands, beforeTheClick)) return false;
      if (sent < kPacedWheelClicks) beforeTheClick = bandPixels(bands);
      button(XCB_BUTTON_PRESS, wheelButton);
      button(XCB_BUTTON_RELEASE, wheelButton);
      xcb_flush(connection_.raw());
    }
    return true;
  };
  // The scroll ends once the window shows its last click, so what looks at the window next sees it moved.
  if (clicks(event.firstWheel, 5, 4) && clicks(event.secondWheel, 7, 6) && sent > 0 && sent <= kPacedWheelClicks) {
    awaitRedraw(bands, beforeTheClick);
  }
}

void MacOSComputerXTestEventOperations::awaitButtonsReleased() {
  constexpr std::uint16_t kButtons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;
  const auto until = std::chrono::steady_clock::now() + kButtonsReleasedWait;
  while (std::chrono::steady_clock::now() < until) {
    auto pointer = connection_.reply<xcb_query_pointer_reply_t>(xcb_query_pointer(connection_.raw(), connection_.root()),
                                                                std::chrono::steady_clock::now() + deadline_);
    if (!pointer || ((*pointer)->mask & kButtons) == 0) return;
    pause_.pause(kButtonsReleasedPoll, {});
  }
}

void MacOSComputerXTestEventOperations::sleep(std::uint32_t microseconds, const std::stop_token& cancellation) {
  pause_.pause(std::chrono::microseconds(microseconds), cancellation);
}

void MacOSComputerXTestEventOperations::motion(platform::DesktopPoint point) {
  xcb_test_fake_input(connection_.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection_.root(), coordinate(point.x),
                      coordinate(point.y), 0);
  xcb_flush(connection_.raw());
}

void MacOSComputerXTestEventOperations::button(std::uint8_t type, std::uint8_t button) {
  xcb_test_fake_input(connection_.raw(), type, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

}  // namespace wayfern
