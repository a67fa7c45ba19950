#include "platform/accessibility/atspi/x11_window_directory.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <thread>

#include "platform/desktop/x11/x11_monitors.hpp"
#include "platform/desktop/x11/x11_properties.hpp"
#include "platform/desktop/x11/x11_window_facts.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

namespace {

// With static gravity a move-resize places the client window itself.
constexpr std::uint32_t kStaticGravity = 10;

std::string directoryErrorText(const X11ReplyError& error) {
  switch (error.kind) {
    case X11ReplyError::Kind::protocolError: return "the X server refused a request (error " +
                                                    std::to_string(error.errorCode) + ")";
    case X11ReplyError::Kind::deadlineExceeded: return "the X server did not answer in time";
    case X11ReplyError::Kind::connectionLost: return "the connection to the X server is lost";
  }
  return "the X server failed";
}

struct TitleRequests {
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t origin;
  xcb_get_property_cookie_t clientShadow;
  xcb_get_property_cookie_t netName;
  xcb_get_property_cookie_t name;
};

std::string textOf(const xcb_get_property_reply_t* reply) {
  if (reply == nullptr || reply->format != 8) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
}

}  // namespace

std::expected<std::unique_ptr<X11WindowDirectory>, std::string> X11WindowDirectory::open(
    const std::string& displayName, std::chrono::milliseconds timeout) {
  auto connection = XcbConnection::open(displayName);
  if (!connection) return std::unexpected("cannot open X display " + displayName + ": " + connection.error().describe());
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  constexpr std::array<std::string_view, 6> kNames{"_NET_WM_NAME",
                                                   "UTF8_STRING",
                                                   "_NET_CLIENT_LIST_STACKING",
                                                   "_NET_MOVERESIZE_WINDOW",
                                                   "_NET_WM_STATE_MAXIMIZED_HORZ",
                                                   "_NET_WM_STATE_MAXIMIZED_VERT"};
  std::array<xcb_intern_atom_cookie_t, kNames.size()> cookies{};
  for (std::size_t index = 0; index < kNames.size(); ++index) {
    cookies[index] = xcb_intern_atom((*connection)->raw(), 0, static_cast<std::uint16_t>(kNames[index].size()),
                                     kNames[index].data());
  }
  std::array<xcb_atom_t, kNames.size()> atoms{};
  for (std::size_t index = 0; index < kNames.size(); ++index) {
    auto reply = (*connection)->reply<xcb_intern_atom_reply_t>(cookies[index], deadline);
    if (!reply) return std::unexpected("X display " + displayName + ": " + directoryErrorText(reply.error()));
    atoms[index] = (*reply)->atom;
  }
  return std::unique_ptr<X11WindowDirectory>(new X11WindowDirectory(
      std::move(*connection), Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5]}, timeout));
}

X11WindowDirectory::X11WindowDirectory(std::unique_ptr<XcbConnection> connection, Atoms atoms,
                                       std::chrono::milliseconds timeout)
    : connection_(std::move(connection)), atoms_(atoms), timeout_(timeout) {}

X11WindowDirectory::~X11WindowDirectory() = default;

std::expected<std::vector<xcb_window_t>, std::string> X11WindowDirectory::rootWindowList(xcb_atom_t property) {
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  auto reply = connection_->reply<xcb_get_property_reply_t>(
      requestProperty(connection_->raw(), connection_->root(), property, XCB_ATOM_WINDOW, 4096), deadline);
  if (!reply) return std::unexpected(directoryErrorText(reply.error()));
  const auto values = propertyValues(reply->get(), XCB_ATOM_WINDOW);
  return std::vector<xcb_window_t>(values.values.begin(), values.values.end());
}

std::expected<std::vector<X11ClientWindow>, std::string> X11WindowDirectory::read(
    const std::vector<xcb_window_t>& windows) {
  auto read = readWithOrigin(windows);
  if (!read) return std::unexpected(std::move(read).error());
  return std::move(read->windows);
}

std::expected<X11WindowDirectory::WindowsRead, std::string> X11WindowDirectory::readWithOrigin(
    const std::vector<xcb_window_t>& windows) {
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  // The layout's and the titles' requests go out with the facts', so all three are one round trip.
  xcb_connection_t* raw = connection_->raw();
  const auto layoutRequest = requestMonitorLayout(*connection_);
  std::vector<TitleRequests> requests;
  requests.reserve(windows.size());
  for (const auto window : windows) {
    requests.push_back({xcb_get_geometry(raw, window), xcb_translate_coordinates(raw, window, connection_->root(), 0, 0),
                        requestProperty(raw, window, connection_->atoms().gtkFrameExtents, XCB_ATOM_CARDINAL, 4),
                        xcb_get_property(raw, 0, window, atoms_.netWmName, atoms_.utf8String, 0, 4096),
                        xcb_get_property(raw, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 4096)});
  }
  auto facts = readWindowFacts(*connection_, windows, deadline);
  auto layout = collectMonitorLayout(*connection_, layoutRequest, deadline);

  WindowsRead read;
  std::optional<X11ReplyError> failure;
  if (!facts) failure = facts.error();
  const auto collect = [&]<typename Reply, typename Cookie>(Cookie cookie) -> XcbReply<Reply> {
    auto reply = connection_->reply<Reply>(cookie, deadline);
    if (!reply) {
      if (reply.error().kind != X11ReplyError::Kind::protocolError && !failure) failure = reply.error();
      return nullptr;
    }
    return std::move(*reply);
  };
  const DesktopPoint origin = layout ? layout->origin() : DesktopPoint{};
  // The facts leave out the windows that are gone, in the order asked; every reply is collected even so.
  std::size_t nextFact = 0;
  for (std::size_t index = 0; index < windows.size(); ++index) {
    auto geometry = collect.operator()<xcb_get_geometry_reply_t>(requests[index].geometry);
    auto clientOrigin = collect.operator()<xcb_translate_coordinates_reply_t>(requests[index].origin);
    auto shadowReply = collect.operator()<xcb_get_property_reply_t>(requests[index].clientShadow);
    auto netName = collect.operator()<xcb_get_property_reply_t>(requests[index].netName);
    auto name = collect.operator()<xcb_get_property_reply_t>(requests[index].name);
    if (!facts || nextFact >= facts->size() || (*facts)[nextFact].window != windows[index]) continue;
    const auto& fact = (*facts)[nextFact++];
    if (failure || !layout || !geometry || !clientOrigin || !fact.ownerProcessID) continue;
    const auto shadow = propertyValues(shadowReply.get(), XCB_ATOM_CARDINAL);
    const auto shadowAt = [&](std::size_t side) {
      return shadow.present() && shadow.values.size() >= 4 ? double(shadow.values[side]) : 0.0;
    };
    X11ClientWindow window;
    window.window = fact.window;
    window.processID = *fact.ownerProcessID;
    window.title = textOf(netName.get());
    if (window.title.empty()) window.title = textOf(name.get());
    window.outerFrame = {fact.outerFrame.x - origin.x, fact.outerFrame.y - origin.y, fact.outerFrame.width,
                         fact.outerFrame.height};
    window.contentFrame = {double(clientOrigin->dst_x) + shadowAt(0) - origin.x,
                           double(clientOrigin->dst_y) + shadowAt(2) - origin.y,
                           double(geometry->width) - shadowAt(0) - shadowAt(1),
                           double(geometry->height) - shadowAt(2) - shadowAt(3)};
    window.clientFrame = {double(clientOrigin->dst_x) - origin.x, double(clientOrigin->dst_y) - origin.y,
                          double(geometry->width), double(geometry->height)};
    window.hidden = isMinimizedWindow(connection_->atoms(), fact.states, fact.wmState);
    window.popup = fact.overrideRedirect && fact.viewable;
    window.utility = std::ranges::find(fact.types, connection_->atoms().netWmWindowTypeUtility) != fact.types.end();
    window.maximizedHorizontally = std::ranges::find(fact.states, atoms_.netWmStateMaximizedHorz) != fact.states.end();
    window.maximizedVertically = std::ranges::find(fact.states, atoms_.netWmStateMaximizedVert) != fact.states.end();
    read.windows.push_back(std::move(window));
  }
  if (!layout) return std::unexpected(directoryErrorText(layout.error()));
  if (failure) return std::unexpected(directoryErrorText(*failure));
  read.origin = origin;
  return read;
}

std::expected<std::vector<X11ClientWindow>, std::string> X11WindowDirectory::windowsOf(std::int32_t processID) {
  std::lock_guard lock(mutex_);
  auto stacking = rootWindowList(atoms_.netClientListStacking);
  if (!stacking) return std::unexpected(stacking.error());
  if (stacking->empty()) {
    stacking = rootWindowList(connection_->atoms().netClientList);
    if (!stacking) return std::unexpected(stacking.error());
  }
  auto windows = read(*stacking);
  if (!windows) return windows;
  std::erase_if(*windows, [&](const X11ClientWindow& window) { return window.processID != processID; });
  return windows;
}

std::expected<std::optional<X11ClientWindow>, std::string> X11WindowDirectory::window(std::uint32_t windowID) {
  std::lock_guard lock(mutex_);
  auto windows = read({windowID});
  if (!windows) return std::unexpected(windows.error());
  if (windows->empty()) return std::optional<X11ClientWindow>{};
  return std::optional<X11ClientWindow>(windows->front());
}

std::expected<std::vector<X11ClientWindow>, std::string> X11WindowDirectory::popupsOf(std::int32_t processID) {
  std::lock_guard lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  auto tree = connection_->reply<xcb_query_tree_reply_t>(xcb_query_tree(connection_->raw(), connection_->root()), deadline);
  if (!tree) return std::unexpected(directoryErrorText(tree.error()));
  const auto* children = xcb_query_tree_children(tree->get());
  auto windows = read(std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree->get())));
  if (!windows) return windows;
  std::erase_if(*windows, [&](const X11ClientWindow& window) { return !window.popup || window.processID != processID; });
  return windows;
}

std::expected<void, std::string> X11WindowDirectory::requestOuterOrigin(std::uint32_t windowID, DesktopPoint origin) {
  std::lock_guard lock(mutex_);
  auto read = readWithOrigin({windowID});
  if (!read) return std::unexpected(read.error());
  if (read->windows.empty()) return std::unexpected(std::string("the window is gone"));
  const auto& now = read->windows.front();
  // With static gravity the request places the client window itself: keep the frame's margins around
  // it (the window manager's decorations, a client-side shadow) as they are now.
  constexpr std::uint32_t kOriginGiven = 0x3 << 8;
  const DesktopPoint client{origin.x + (now.clientFrame.x - now.outerFrame.x) + read->origin.x,
                            origin.y + (now.clientFrame.y - now.outerFrame.y) + read->origin.y};
  auto sent = sendMoveResize(windowID, kStaticGravity | kOriginGiven, client.x, client.y, 0, 0);
  const DesktopPoint from{now.clientFrame.x + read->origin.x, now.clientFrame.y + read->origin.y};
  if (sent) {
    const auto asked = std::chrono::steady_clock::now();
    // Moves of windows never resized since are let go once they are surely applied.
    std::erase_if(movesInFlight_, [&](const auto& entry) { return entry.second.until <= asked; });
    movesInFlight_[windowID] = {from, client, asked + kMoveInFlight};
  }
  return sent;
}

std::expected<void, std::string> X11WindowDirectory::requestOuterSize(std::uint32_t windowID, double width,
                                                                      double height) {
  std::lock_guard lock(mutex_);
  auto read = readWithOrigin({windowID});
  if (!read) return std::unexpected(read.error());
  const auto moving = movesInFlight_.extract(windowID);
  if (read->windows.empty()) {
    unmaximized_.erase(windowID);
    return std::unexpected(std::string("the window is gone"));
  }
  X11ClientWindow now = read->windows.front();
  constexpr double kTolerance = 1;
  const auto near = [](double a, double b) { return std::abs(a - b) <= kTolerance; };
  if (const auto found = unmaximized_.find(windowID); found != unmaximized_.end()) {
    const Unmaximized dropped = found->second;
    unmaximized_.erase(found);
    const bool stillDropped = !(dropped.horizontally && now.maximizedHorizontally) &&
                              !(dropped.vertically && now.maximizedVertically);
    // The size it had maximised: given back as the maximised state, which also follows the work area.
    if (stillDropped && near(width, dropped.maximizedFrame.width) && near(height, dropped.maximizedFrame.height)) {
      return sendMaximized(windowID, true, dropped.horizontally, dropped.vertically);
    }
  }
  const Unmaximized dropping{now.outerFrame, now.maximizedHorizontally && !near(width, now.outerFrame.width),
                             now.maximizedVertically && !near(height, now.outerFrame.height)};
  const bool unmaximizes = dropping.horizontally || dropping.vertically;
  if (unmaximizes) {
    if (auto sent = sendMaximized(windowID, false, dropping.horizontally, dropping.vertically); !sent) return sent;
    unmaximized_[windowID] = dropping;
    // Un-maximised, the window manager puts the window back where it was before it was maximised, and the
    // frame's margins may change with it (borders, a client-side shadow): resize from what it reads now.
    auto unmaximizedNow = awaitUnmaximized(windowID, dropping);
    if (!unmaximizedNow) return std::unexpected(unmaximizedNow.error());
    now = *unmaximizedNow;
  }
  const double clientWidth = width - (now.outerFrame.width - now.clientFrame.width);
  const double clientHeight = height - (now.outerFrame.height - now.clientFrame.height);
  if (clientWidth < 1 || clientHeight < 1) return std::unexpected(std::string("the frame leaves no room for the window"));
  const DesktopPoint origin = read->origin;
  constexpr std::uint32_t kOriginAndSizeGiven = 0xF << 8;
  if (unmaximizes) {
    // Back at the frame it had maximised, by its own corner (the client window's, less a client-side
    // shadow): from the second time on openbox ignored the static-gravity request for the client's
    // position there, after it had put the window back where it was before it was maximised.
    constexpr std::uint32_t kNorthWestGravity = 1;
    return sendMoveResize(windowID, kNorthWestGravity | kOriginAndSizeGiven,
                          dropping.maximizedFrame.x - (now.contentFrame.x - now.clientFrame.x) + origin.x,
                          dropping.maximizedFrame.y - (now.contentFrame.y - now.clientFrame.y) + origin.y,
                          clientWidth, clientHeight);
  }
  // The client's own position goes with the size: given the size alone, openbox takes its frame's
  // position for the client's (static gravity) and moves the frame by its decorations. A move asked for
  // just before may not show in the read yet: while the window is where it was, its position goes with
  // the size, not the old one (once the window manager moved it, where it put it counts).
  DesktopPoint client{now.clientFrame.x + origin.x, now.clientFrame.y + origin.y};
  if (moving && !unmaximizes && client == moving.mapped().from && std::chrono::steady_clock::now() < moving.mapped().until) {
    client = moving.mapped().client;
  }
  return sendMoveResize(windowID, kStaticGravity | kOriginAndSizeGiven, client.x, client.y, clientWidth, clientHeight);
}

std::expected<X11ClientWindow, std::string> X11WindowDirectory::awaitUnmaximized(std::uint32_t windowID,
                                                                                 const Unmaximized& dropped) {
  // A client that draws its own frame redraws it (with its shadow) a moment after the window manager's
  // change: the read counts once it has stayed the same for a few polls.
  constexpr auto kPoll = std::chrono::milliseconds(10);
  constexpr int kSteadyPolls = 3;
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  std::optional<X11ClientWindow> last;
  int steady = 0;
  while (true) {
    auto windows = read({windowID});
    if (!windows) return std::unexpected(windows.error());
    if (windows->empty()) return std::unexpected(std::string("the window is gone"));
    const X11ClientWindow& now = windows->front();
    const bool stillMaximized =
        (dropped.horizontally && now.maximizedHorizontally) || (dropped.vertically && now.maximizedVertically);
    steady = !stillMaximized && last == now ? steady + 1 : 0;
    last = now;
    if (steady >= kSteadyPolls || std::chrono::steady_clock::now() >= deadline) return *last;
    std::this_thread::sleep_for(kPoll);
  }
}

std::expected<void, std::string> X11WindowDirectory::sendMaximized(std::uint32_t windowID, bool add,
                                                                   bool horizontally, bool vertically) {
  constexpr std::uint32_t kRemove = 0;
  constexpr std::uint32_t kAdd = 1;
  constexpr std::uint32_t kFromATool = 2;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = windowID;
  message.type = connection_->atoms().netWmState;
  message.data.data32[0] = add ? kAdd : kRemove;
  message.data.data32[1] = horizontally ? atoms_.netWmStateMaximizedHorz : atoms_.netWmStateMaximizedVert;
  message.data.data32[2] = horizontally && vertically ? atoms_.netWmStateMaximizedVert : xcb_atom_t{XCB_ATOM_NONE};
  message.data.data32[3] = kFromATool;
  return sendToRoot(message);
}

std::expected<void, std::string> X11WindowDirectory::sendMoveResize(std::uint32_t windowID, std::uint32_t given,
                                                                    double x, double y, double width, double height) {
  constexpr std::uint32_t kFromATool = 2 << 12;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = windowID;
  message.type = atoms_.netMoveresizeWindow;
  message.data.data32[0] = given | kFromATool;
  message.data.data32[1] = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(x)));
  message.data.data32[2] = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(y)));
  message.data.data32[3] = static_cast<std::uint32_t>(std::lround(width));
  message.data.data32[4] = static_cast<std::uint32_t>(std::lround(height));
  return sendToRoot(message);
}

std::expected<void, std::string> X11WindowDirectory::sendToRoot(const xcb_client_message_event_t& message) {
  xcb_send_event(connection_->raw(), 0, connection_->root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  connection_->flush();
  if (connection_->lost()) return std::unexpected(directoryErrorText({X11ReplyError::Kind::connectionLost}));
  return {};
}

std::expected<std::optional<std::uint32_t>, std::string> X11WindowDirectory::activeWindow() {
  std::lock_guard lock(mutex_);
  auto active = rootWindowList(connection_->atoms().netActiveWindow);
  if (!active) return std::unexpected(active.error());
  if (active->empty() || active->front() == XCB_WINDOW_NONE) return std::optional<std::uint32_t>{};
  return std::optional<std::uint32_t>(active->front());
}

}  // namespace platform
