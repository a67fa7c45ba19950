#include "app/computer_use/scroll_poster/x11_window_addressed_event_framework.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "app/computer_use/pointer_input/xtest_event_operations.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

std::int16_t eventCoordinate(double value) {
  constexpr double low = std::numeric_limits<std::int16_t>::min();
  constexpr double high = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(std::clamp(std::floor(value), low, high));
}

}  // namespace

std::shared_ptr<X11WindowAddressedEventFramework> X11WindowAddressedEventFramework::open(const std::string& displayName,
                                                                                        std::chrono::milliseconds deadline) {
  auto connection = platform::XcbConnection::open(displayName);
  if (!connection) return nullptr;
  return std::shared_ptr<X11WindowAddressedEventFramework>(
      new X11WindowAddressedEventFramework(std::move(*connection), deadline));
}

X11WindowAddressedEventFramework::X11WindowAddressedEventFramework(std::unique_ptr<platform::XcbConnection> connection,
                                                                   std::chrono::milliseconds deadline)
    : connection_(std::move(connection)), deadline_(deadline) {}

X11WindowAddressedEventFramework::~X11WindowAddressedEventFramework() = default;

WindowAddressedEventFramework::WindowLocationSetter X11WindowAddressedEventFramework::lookUpSymbol(std::string_view name) {
  // The window-local point travels in the event itself on X11.
  if (name != "CGEventSetWindowLocation") return {};
  return [](WindowAddressedPreparedEvent& event, platform::DesktopPoint local) { event.windowLocation = local; };
}

std::vector<X11WindowAddressedEventFramework::PointedWindow> X11WindowAddressedEventFramework::windowsUnder(
    xcb_window_t window, platform::DesktopPoint screen) {
  const auto deadline = std::chrono::steady_clock::now() + deadline_;
  auto* raw = connection_->raw();
  // From the screen point: a window-local point counts from the window's frame, title bar and all, where
  // the window manager decorates it, not from the client window's own origin.
  auto found = connection_->reply<xcb_translate_coordinates_reply_t>(
      xcb_translate_coordinates(raw, connection_->root(), window, eventCoordinate(screen.x), eventCoordinate(screen.y)),
      deadline);
  if (!found) return {};
  std::vector<PointedWindow> path{{window, found->get()->dst_x, found->get()->dst_y}};
  xcb_window_t child = found->get()->child;
  while (child != XCB_NONE && path.size() <= static_cast<std::size_t>(kChildDepthLimit)) {
    auto inChild = connection_->reply<xcb_translate_coordinates_reply_t>(
        xcb_translate_coordinates(raw, path.back().window, child, path.back().x, path.back().y), deadline);
    if (!inChild) break;
    path.push_back({child, inChild->get()->dst_x, inChild->get()->dst_y});
    child = inChild->get()->child;
  }
  return path;
}

std::optional<X11WindowAddressedEventFramework::Receiver> X11WindowAddressedEventFramework::receiverOf(
    std::uint32_t windowID, platform::DesktopPoint screen) {
  const auto path = windowsUnder(windowID, screen);
  const auto deadline = std::chrono::steady_clock::now() + deadline_;
  // As the server would deliver a real press: to the deepest window and up, as far as no window stops
  // it, to the first window some client selected button presses on; the addressed window is as far
  // as it may go.
  for (auto window = path.rbegin(); window != path.rend(); ++window) {
    auto attributes = connection_->reply<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes(connection_->raw(), window->window), deadline);
    if (!attributes) return std::nullopt;
    if ((attributes->get()->all_event_masks & XCB_EVENT_MASK_BUTTON_PRESS) != 0) {
      const xcb_window_t below = window == path.rbegin() ? xcb_window_t{XCB_NONE} : std::prev(window)->window;
      return Receiver{*window, below};
    }
    if ((attributes->get()->do_not_propagate_mask & XCB_EVENT_MASK_BUTTON_PRESS) != 0) return std::nullopt;
  }
  return std::nullopt;
}

bool X11WindowAddressedEventFramework::deliversTo(const MacOSComputerWindowAddressedEventRoute& route) {
  return receiverOf(route.windowID, route.screenPoint).has_value();
}

void X11WindowAddressedEventFramework::sendPointer(std::uint8_t type, std::uint8_t detail, const Receiver& target,
                                                   platform::DesktopPoint screen, std::uint16_t state) {
  // xcb_send_event takes the 32 bytes of a core event; presses, releases and motions share one layout.
  std::array<char, 32> bytes{};
  xcb_button_press_event_t event{};
  event.response_type = type;
  event.detail = detail;
  event.time = XCB_CURRENT_TIME;
  event.root = connection_->root();
  event.event = target.window.window;
  event.child = target.child;
  event.root_x = eventCoordinate(screen.x);
  event.root_y = eventCoordinate(screen.y);
  event.event_x = target.window.x;
  event.event_y = target.window.y;
  event.state = state;
  event.same_screen = 1;
  std::memcpy(bytes.data(), &event, sizeof event);
  std::uint32_t mask = XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_BUTTON_1_MOTION |
                       XCB_EVENT_MASK_BUTTON_2_MOTION | XCB_EVENT_MASK_BUTTON_3_MOTION;
  if (type == XCB_BUTTON_PRESS) mask = XCB_EVENT_MASK_BUTTON_PRESS;
  if (type == XCB_BUTTON_RELEASE) mask = XCB_EVENT_MASK_BUTTON_RELEASE;
  xcb_send_event(connection_->raw(), 0, target.window.window, mask, bytes.data());
}

void X11WindowAddressedEventFramework::sendButton(std::uint8_t type, std::uint8_t button, const Receiver& target,
                                                  platform::DesktopPoint screen) {
  sendPointer(type, button, target, screen, 0);
}

std::optional<X11WindowAddressedEventFramework::Receiver> X11WindowAddressedEventFramework::grabbingAt(
    platform::DesktopPoint screen) {
  if (grabWindow_ == XCB_NONE) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + deadline_;
  auto inWindow = connection_->reply<xcb_translate_coordinates_reply_t>(
      xcb_translate_coordinates(connection_->raw(), connection_->root(), grabWindow_, eventCoordinate(screen.x),
                                eventCoordinate(screen.y)),
      deadline);
  if (!inWindow) return std::nullopt;
  return Receiver{{grabWindow_, inWindow->get()->dst_x, inWindow->get()->dst_y}, inWindow->get()->child};
}

void X11WindowAddressedEventFramework::postButtonOrMove(const WindowAddressedPreparedEvent& prepared) {
  using Type = MacOSComputerPointerEventType;
  const auto type = prepared.event.type;
  const auto screen = prepared.event.location;
  // The core buttons: left 1, middle 2, right 3.
  constexpr std::array<std::uint8_t, 3> kButtons{1, 3, 2};
  const auto index = static_cast<std::size_t>(std::clamp<std::int64_t>(prepared.event.buttonNumber, 0, 2));
  const std::uint8_t button = kButtons[index];
  const auto buttonMask = static_cast<std::uint16_t>(XCB_BUTTON_MASK_1 << (button - 1));
  const bool press = type == Type::leftMouseDown || type == Type::rightMouseDown || type == Type::otherMouseDown;
  const bool release = type == Type::leftMouseUp || type == Type::rightMouseUp || type == Type::otherMouseUp;
  auto target = grabbingAt(screen);
  if (!target) target = receiverOf(prepared.event.windowID, screen);
  if (!target) return;
  if (press) {
    sendPointer(XCB_BUTTON_PRESS, button, *target, screen, heldButtons_);
    grabWindow_ = target->window.window;
    heldButtons_ |= buttonMask;
  } else if (release) {
    sendPointer(XCB_BUTTON_RELEASE, button, *target, screen, heldButtons_);
    heldButtons_ &= static_cast<std::uint16_t>(~buttonMask);
    if (heldButtons_ == 0) grabWindow_ = XCB_NONE;
  } else {
    sendPointer(XCB_MOTION_NOTIFY, XCB_MOTION_NORMAL, *target, screen, heldButtons_);
  }
}

void X11WindowAddressedEventFramework::postToProcess(const WindowAddressedPreparedEvent& prepared, std::int32_t) {
  // On X11 the window names its client; the process id has nothing more to say.
  const std::lock_guard lock(posting_);
  if (prepared.event.type == MacOSComputerPointerEventType::scrollWheel) {
    postWheel(prepared);
  } else {
    postButtonOrMove(prepared);
  }
  xcb_flush(connection_->raw());
}

void X11WindowAddressedEventFramework::postWheel(const WindowAddressedPreparedEvent& prepared) {
  const auto target = receiverOf(prepared.event.windowID, prepared.event.location);
  if (!target) return;
  const auto clicks = [&](std::int32_t wheel, std::uint8_t towards, std::uint8_t away) {
    const auto button = wheel < 0 ? towards : away;
    for (std::int64_t step = 0; step < MacOSComputerXTestEventOperations::wheelSteps(wheel); ++step) {
      sendButton(XCB_BUTTON_PRESS, button, *target, prepared.event.location);
      sendButton(XCB_BUTTON_RELEASE, button, *target, prepared.event.location);
    }
  };
  // A negative wheel scrolls down or right.
  clicks(prepared.event.firstWheel, 5, 4);
  clicks(prepared.event.secondWheel, 7, 6);
}

}  // namespace wayfern
