#include "platform/desktop/x11/x11_session_input.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xinput.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/desktop/x11/x11_properties.hpp"
#include "platform/desktop/x11/x11_window_facts.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {
namespace {

// Long enough to notice a stop request that the wake-up missed.
constexpr int kWatchWaitMilliseconds = 1000;

void wake(const foundation::UniqueDescriptor& descriptor) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(descriptor.get(), &one, sizeof one);
}

// The slave devices through which clients fake input (one pointer and one keyboard per master).
std::set<std::uint16_t> fakingDevicesOf(XcbConnection& connection, X11Deadline deadline) {
  std::set<std::uint16_t> devices;
  auto reply = connection.reply<xcb_input_xi_query_device_reply_t>(
      xcb_input_xi_query_device(connection.raw(), XCB_INPUT_DEVICE_ALL), deadline);
  if (!reply) return devices;
  for (auto info = xcb_input_xi_query_device_infos_iterator(reply->get()); info.rem > 0;
       xcb_input_xi_device_info_next(&info)) {
    const std::string_view name(xcb_input_xi_device_info_name(info.data),
                                static_cast<std::size_t>(xcb_input_xi_device_info_name_length(info.data)));
    if (name.find("XTEST") != std::string_view::npos) devices.insert(info.data->deviceid);
  }
  return devices;
}

FocusStreamEventType pressType(std::uint32_t button) {
  if (button == 1) return FocusStreamEventType::leftMouseDown;
  if (button == 3) return FocusStreamEventType::rightMouseDown;
  return FocusStreamEventType::otherMouseDown;
}

std::int16_t coordinate(double value) { return static_cast<std::int16_t>(std::lround(value)); }

}  // namespace

std::expected<std::unique_ptr<X11SessionInput>, X11DesktopFailure> X11SessionInput::open(const std::string& displayName,
                                                                                        std::chrono::milliseconds callTimeout) {
  auto watching = XcbConnection::open(displayName);
  if (!watching) return std::unexpected(watching.error());
  auto posting = XcbConnection::open(displayName);
  if (!posting) return std::unexpected(posting.error());
  auto& opened = **watching;
  const auto input = opened.extension(&xcb_input_id);
  if (!input.present) return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::extensionMissing, "XInputExtension"});
  const auto deadline = std::chrono::steady_clock::now() + callTimeout;
  // Raw events reach a client at the root only from XI 2.1 on, once it has said it speaks that version.
  auto version = opened.reply<xcb_input_xi_query_version_reply_t>(xcb_input_xi_query_version(opened.raw(), 2, 2), deadline);
  if (!version || (*version)->major_version < 2) {
    return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::extensionMissing, "XInputExtension 2"});
  }
  const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(opened.raw(), opened.root(), XCB_CW_EVENT_MASK, &rootMask);
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } presses{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
  xcb_input_xi_select_events(opened.raw(), opened.root(), 1, &presses.head);

  foundation::UniqueDescriptor wakeUp(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wakeUp.isOpen()) return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::displayUnavailable, "eventfd"});
  std::unique_ptr<X11SessionInput> session(
      new X11SessionInput(std::move(*watching), std::move(*posting), callTimeout, std::move(wakeUp)));
  session->inputOpcode_ = input.majorOpcode;
  session->fakingDevices_ = fakingDevicesOf(*session->watching_, deadline);
  if (session->fakingDevices_.empty()) {
    return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::extensionMissing, "the XTEST devices of XInputExtension 2"});
  }
  // The selections are in place once the server has answered after them.
  session->activeWindowMayHaveChanged();
  if (session->watching_->lost()) return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::connectionLost, displayName});
  session->thread_ = std::thread([raw = session.get()] { raw->run(); });
  return session;
}

X11SessionInput::X11SessionInput(std::unique_ptr<XcbConnection> watching, std::unique_ptr<XcbConnection> posting,
                                 std::chrono::milliseconds callTimeout, foundation::UniqueDescriptor wakeUp)
    : watching_(std::move(watching)), posting_(std::move(posting)), callTimeout_(callTimeout), wake_(std::move(wakeUp)) {}

X11SessionInput::~X11SessionInput() {
  stopping_ = true;
  wake(wake_);
  if (thread_.joinable()) thread_.join();
}

std::expected<FocusFilterToken, FocusFilterInstallFailure> X11SessionInput::installFilter(FocusEventFilter filter) {
  if (lost_) return std::unexpected(FocusFilterInstallFailure::creationFailed);
  const std::lock_guard lock(mutex_);
  const auto token = filters_.nextToken++;
  filters_.installed.emplace(token, std::move(filter));
  return token;
}

bool X11SessionInput::filterEnabled(FocusFilterToken token) {
  const std::lock_guard lock(mutex_);
  return !lost_ && filters_.installed.contains(token);
}

void X11SessionInput::removeFilter(FocusFilterToken token) {
  // Waits for a delivery under way: once this returns the filter is not running and not called again.
  const std::lock_guard delivering(deliveryMutex_);
  const std::lock_guard lock(mutex_);
  filters_.installed.erase(token);
}

KeyPressTimes X11SessionInput::lastKeyPresses() {
  const std::lock_guard lock(mutex_);
  return keyPresses_;
}

void X11SessionInput::run() {
  while (!stopping_) {
    while (auto event = watching_->nextEvent()) {
      handle(event.get());
      if (stopping_) return;
    }
    if (watching_->lost()) {
      lost_ = true;
      return;
    }
    std::vector<pollfd> descriptors{{watching_->descriptor(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    if (::poll(descriptors.data(), descriptors.size(), kWatchWaitMilliseconds) <= 0) continue;
    if ((descriptors[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto drained = ::read(wake_.get(), &count, sizeof count);
    }
    watching_->readAvailable();
  }
}

void X11SessionInput::handle(const void* raw) {
  const auto& event = *static_cast<const xcb_generic_event_t*>(raw);
  const auto type = event.response_type & 0x7F;
  if (type == XCB_PROPERTY_NOTIFY) {
    const auto& property = *static_cast<const xcb_property_notify_event_t*>(raw);
    if (property.window == watching_->root() && property.atom == watching_->atoms().netActiveWindow) {
      activeWindowMayHaveChanged();
    }
    return;
  }
  if (type != XCB_GE_GENERIC) return;
  const auto& generic = *static_cast<const xcb_ge_generic_event_t*>(raw);
  if (generic.extension != inputOpcode_) return;
  if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
    const auto& press = *static_cast<const xcb_input_raw_button_press_event_t*>(raw);
    if (!fakingDevices_.contains(press.sourceid)) deliver({pressType(press.detail), 0, 0, 0, 0});
  } else if (generic.event_type == XCB_INPUT_RAW_KEY_PRESS) {
    const auto& press = *static_cast<const xcb_input_raw_key_press_event_t*>(raw);
    const bool faked = fakingDevices_.contains(press.sourceid);
    {
      const std::lock_guard lock(mutex_);
      (faked ? keyPresses_.faked : keyPresses_.device) = std::chrono::steady_clock::now();
    }
    if (!faked) deliver({FocusStreamEventType::keyDown, 0, 0, 0, 0});
  }
}

void X11SessionInput::activeWindowMayHaveChanged() {
  auto reply = watching_->reply<xcb_get_property_reply_t>(
      requestProperty(watching_->raw(), watching_->root(), watching_->atoms().netActiveWindow, XCB_ATOM_WINDOW, 1),
      deadline());
  if (!reply) return;
  const auto window = propertyValues(reply->get(), XCB_ATOM_WINDOW).first().value_or(XCB_WINDOW_NONE);
  // The window manager passes through no window between two (openbox does): the focus is taken from
  // the last window that held it. The first reading takes it from no one.
  if (window == XCB_WINDOW_NONE || window == lastActiveWindow_) return;
  const auto previous = lastActiveWindow_;
  lastActiveWindow_ = window;
  if (previous == XCB_WINDOW_NONE) return;
  const auto subject = ownerOf(window);
  if (!subject) return;
  deliver({FocusStreamEventType::notification, kFocusNotificationKeyFocusTaken, ownerOf(previous).value_or(0), *subject,
           previous});
}

std::optional<std::int32_t> X11SessionInput::ownerOf(std::uint32_t window) {
  auto owner = readClientProcessID(*watching_, window, deadline());
  if (!owner || !*owner) return std::nullopt;
  return **owner;
}

void X11SessionInput::deliver(const FocusStreamEvent& event) {
  const std::lock_guard delivering(deliveryMutex_);
  std::vector<FocusEventFilter> filters;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [token, filter] : filters_.installed) filters.push_back(filter);
  }
  for (const auto& filter : filters) filter(event);
}

void X11SessionInput::postApplicationActivation(std::int32_t, std::uint32_t windowID) {
  xcb_focus_in_event_t focus{};
  focus.response_type = XCB_FOCUS_IN;
  focus.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
  focus.event = windowID;
  focus.mode = XCB_NOTIFY_MODE_NORMAL;
  const std::lock_guard lock(postingMutex_);
  // No event mask: the event goes to the client that made the window.
  std::array<char, 32> bytes{};
  std::memcpy(bytes.data(), &focus, sizeof focus);
  xcb_send_event(posting_->raw(), 0, windowID, XCB_EVENT_MASK_NO_EVENT, bytes.data());
  auto answered = posting_->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(posting_->raw()), deadline());
  (void)answered;
}

bool X11SessionInput::selectsCoreEvents(std::uint32_t windowID, std::uint32_t mask) {
  const std::lock_guard lock(postingMutex_);
  auto attributes = posting_->reply<xcb_get_window_attributes_reply_t>(
      xcb_get_window_attributes(posting_->raw(), windowID), deadline());
  return attributes && ((*attributes)->all_event_masks & mask) != 0;
}

bool X11SessionInput::windowAddressedEventsAvailable(std::uint32_t windowID) {
  return selectsCoreEvents(windowID, XCB_EVENT_MASK_BUTTON_PRESS);
}

bool X11SessionInput::takesKeys(std::uint32_t windowID) { return selectsCoreEvents(windowID, XCB_EVENT_MASK_KEY_PRESS); }

bool X11SessionInput::postKey(std::uint32_t windowID, std::uint8_t keycode, std::uint16_t modifierState, bool press) {
  xcb_key_press_event_t key{};
  key.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
  key.detail = keycode;
  key.time = XCB_CURRENT_TIME;
  key.event = windowID;
  key.state = modifierState;
  key.same_screen = 1;
  const std::lock_guard lock(postingMutex_);
  key.root = posting_->root();
  std::array<char, 32> bytes{};
  std::memcpy(bytes.data(), &key, sizeof key);
  // To the clients that read keys on the window (the check above found one), not only its creator.
  xcb_send_event(posting_->raw(), 0, windowID, press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE, bytes.data());
  return posting_->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(posting_->raw()), deadline()).has_value();
}

void X11SessionInput::postFocusClick(std::int32_t, std::uint32_t windowID, DesktopPoint screen, DesktopPoint windowLocal) {
  const std::lock_guard lock(postingMutex_);
  for (const auto type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
    xcb_button_press_event_t button{};
    button.response_type = static_cast<std::uint8_t>(type);
    button.detail = 1;
    button.root = posting_->root();
    button.event = windowID;
    button.root_x = coordinate(screen.x);
    button.root_y = coordinate(screen.y);
    button.event_x = coordinate(windowLocal.x);
    button.event_y = coordinate(windowLocal.y);
    button.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
    button.same_screen = 1;
    std::array<char, 32> bytes{};
    std::memcpy(bytes.data(), &button, sizeof button);
    xcb_send_event(posting_->raw(), 0, windowID, XCB_EVENT_MASK_NO_EVENT, bytes.data());
  }
  auto answered = posting_->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(posting_->raw()), deadline());
  (void)answered;
}

}  // namespace platform
