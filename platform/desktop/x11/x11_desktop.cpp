#include "platform/desktop/x11/x11_desktop.hpp"

#include <xcb/res.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/broken_pipe_signal.hpp"
#include "platform/desktop/display_uuid.hpp"
#include "platform/desktop/x11/x11_event_reader.hpp"
#include "platform/desktop/x11/x11_monitors.hpp"
#include "platform/desktop/x11/x11_properties.hpp"
#include "platform/desktop/x11/x11_space_readings.hpp"
#include "platform/desktop/desktop_registrations.hpp"
#include "platform/desktop/x11/x11_window_facts.hpp"
#include "platform/desktop/x11/x11_window_lists.hpp"
#include "platform/desktop/x11/x11_window_texts.hpp"
#include "platform/desktop/x11/x11_window_manager_frame.hpp"
#include "platform/desktop/x11/x11_server_time.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {
namespace {

// A full-screen window's own space: this bit set, the window id below it.
constexpr std::uint64_t kFullscreenSpaceBit = std::uint64_t{1} << 32;
constexpr std::int32_t kBadWindowStatus = XCB_WINDOW;
constexpr std::int32_t kBadValueStatus = XCB_VALUE;
// How many window-manager frames a client may sit in before the root.
constexpr int kMaximumFrameDepth = 4;

std::int32_t statusOf(const X11ReplyError& error) {
  switch (error.kind) {
    case X11ReplyError::Kind::protocolError: return error.errorCode;
    case X11ReplyError::Kind::deadlineExceeded: return kX11CallDeadlineStatus;
    case X11ReplyError::Kind::connectionLost: return kX11ConnectionLostStatus;
  }
  return kX11ConnectionLostStatus;
}

// The root's `_NET_ACTIVE_WINDOW`; nothing when none is active or it cannot be read.
std::optional<std::uint32_t> activeWindowOf(XcbConnection& queries, X11Deadline deadline) {
  auto active = queries.reply<xcb_get_property_reply_t>(
      requestProperty(queries.raw(), queries.root(), queries.atoms().netActiveWindow, XCB_ATOM_WINDOW, 1), deadline);
  if (!active) return std::nullopt;
  const auto window = propertyValues(active->get(), XCB_ATOM_WINDOW).first().value_or(XCB_WINDOW_NONE);
  if (window == XCB_WINDOW_NONE) return std::nullopt;
  return window;
}

GuardedCallStatus guardedStatusOf(const X11ReplyError& error) {
  return error.kind == X11ReplyError::Kind::connectionLost ? GuardedCallStatus::facilityMissing
                                                           : GuardedCallStatus::exceptionCaught;
}

}  // namespace

struct X11Desktop::Private {
  X11DesktopOptions options;
  std::mutex mutex;  // the query connection is used by one caller at a time
  std::unique_ptr<XcbConnection> queries;
  bool hasResourceExtension = false;
  std::optional<std::int32_t> lastFrontmost;
  std::shared_ptr<DesktopRegistrations> registrations;
  std::unique_ptr<X11EventReader> reader;
  std::unique_ptr<LoginSessionNotifications> sessionNotifications;
  xcb_window_t serverTimeWindow = XCB_WINDOW_NONE;  // made on the first activation
  // The on-screen list as last read, with the reader's count of changes it was read at.
  struct KeptOnScreenList {
    std::uint64_t changes = 0;
    WindowRecordList records;
  };
  std::optional<KeptOnScreenList> onScreenList;

  X11Deadline deadline() const { return std::chrono::steady_clock::now() + options.callTimeout; }

  // The facts of one window, the reader's while it has them; nullopt (with the reason) when it does not
  // exist or cannot be read.
  std::expected<X11WindowFacts, X11ReplyError> factsOf(std::uint32_t windowID) {
    if (!queries->lost()) {
      if (auto known = reader->currentFacts(windowID)) return std::move(*known);
    }
    const xcb_window_t one[] = {windowID};
    auto facts = readWindowFacts(*queries, one, deadline());
    if (!facts) return std::unexpected(facts.error());
    if (facts->empty()) return std::unexpected(X11ReplyError{X11ReplyError::Kind::protocolError, XCB_WINDOW});
    return std::move(facts->front());
  }

  // The reader's while it has it, else read afresh.
  std::expected<X11MonitorLayout, X11ReplyError> layout() {
    if (!queries->lost()) {
      if (auto known = reader->currentLayout()) return std::move(*known);
    }
    return readMonitorLayout(*queries, deadline());
  }

  // The watched windows' facts and the layout from the reader while it has them; the rest read afresh
  // in one round trip.
  std::optional<WindowRecordList> recordsOf(std::span<const std::uint32_t> windowIDs) {
    const bool sound = !queries->lost();
    std::vector<std::optional<X11WindowFacts>> known;
    std::vector<xcb_window_t> unknown;
    for (const auto windowID : windowIDs) {
      known.push_back(sound ? reader->currentFacts(windowID) : std::nullopt);
      if (!known.back()) unknown.push_back(windowID);
    }
    auto knownLayout = sound ? reader->currentLayout() : std::nullopt;
    // The layout's replies, when it must be read, wait in the connection while the windows' are read.
    std::optional<X11MonitorLayoutRequest> layoutRequest;
    if (!knownLayout) layoutRequest = requestMonitorLayout(*queries);
    auto fresh = unknown.empty() ? std::expected<std::vector<X11WindowFacts>, X11ReplyError>()
                                 : readWindowFacts(*queries, unknown, deadline());
    auto layout = knownLayout ? std::expected<X11MonitorLayout, X11ReplyError>(std::move(*knownLayout))
                              : collectMonitorLayout(*queries, *layoutRequest, deadline());
    if (!fresh || !layout) return std::nullopt;
    std::map<xcb_window_t, const X11WindowFacts*> freshByWindow;
    for (const auto& facts : *fresh) freshByWindow.emplace(facts.window, &facts);
    WindowRecordList records;
    for (std::size_t index = 0; index < known.size(); ++index) {
      if (known[index]) {
        records.push_back(windowRecord(*queries, *known[index], layout->origin()));
      } else if (const auto found = freshByWindow.find(windowIDs[index]); found != freshByWindow.end()) {
        records.push_back(windowRecord(*queries, *found->second, layout->origin()));
      }
    }
    return records;
  }

  // From the reader while it knows it, else read afresh.
  std::optional<std::uint32_t> numberOfDesktops() {
    if (!queries->lost()) {
      if (auto known = reader->spaceReadings().numberOfDesktops()) return known;
    }
    auto count = readNumberOfDesktops(*queries, deadline());
    return count ? *count : std::nullopt;
  }

  // From the reader while it watches the window, else read afresh.
  std::expected<X11WindowSpaceReading, X11ReplyError> spaceReadingOf(std::uint32_t windowID) {
    if (!queries->lost()) {
      if (auto known = reader->spaceReadings().window(windowID)) return std::move(*known);
    }
    return readWindowSpace(*queries, windowID, deadline());
  }

  struct StackedWindows {
    std::vector<xcb_window_t> windows;  // front to back
    std::set<xcb_window_t> unmanaged;
    // Every client sits right in its frame or on the root, where the reader hears each change of it.
    bool shallow = true;
  };
  // The root's children front to back, each managed one as the client it holds; a child that holds no
  // client is a candidate too (a popup), marked unmanaged. nullopt when the lists cannot be read.
  std::optional<StackedWindows> stackedWindows() {
    const auto treeCookie = xcb_query_tree(queries->raw(), queries->root());
    const auto clientsCookie =
        requestProperty(queries->raw(), queries->root(), queries->atoms().netClientList, XCB_ATOM_WINDOW, 65536);
    auto tree = queries->reply<xcb_query_tree_reply_t>(treeCookie, deadline());
    auto clientList = queries->reply<xcb_get_property_reply_t>(clientsCookie, deadline());
    if (!tree || !clientList) return std::nullopt;
    const auto clients = propertyValues(clientList->get(), XCB_ATOM_WINDOW).values;
    const auto [topLevels, shallow] = topLevelsOf(std::vector<xcb_window_t>(clients.begin(), clients.end()));
    // The root's children are bottom to top.
    const auto* children = xcb_query_tree_children(tree->get());
    StackedWindows stacked;
    stacked.shallow = shallow;
    for (int index = xcb_query_tree_children_length(tree->get()) - 1; index >= 0; --index) {
      const auto found = topLevels.find(children[index]);
      if (found != topLevels.end()) {
        stacked.windows.push_back(found->second);
      } else {
        stacked.windows.push_back(children[index]);
        stacked.unmanaged.insert(children[index]);
      }
    }
    return stacked;
  }

  struct StackedWindowFacts {
    std::vector<X11WindowFacts> facts;  // front to back, the windows that exist
    std::set<xcb_window_t> unmanaged;
    bool shallow = true;  // as in StackedWindows
    DesktopPoint origin;  // of window-server coordinates, in root coordinates
    std::map<xcb_window_t, X11WindowTexts> texts;  // when asked for
  };
  // The facts of the stacked windows with the monitor layout's origin, and their titles and
  // applications when asked for, all read in one round trip.
  std::optional<StackedWindowFacts> stackedWindowFacts(bool withTexts) {
    auto stacked = stackedWindows();
    if (!stacked) return std::nullopt;
    const auto layoutRequest = requestMonitorLayout(*queries);
    // The texts' replies wait in the connection while the facts are read.
    std::optional<X11WindowTextRequests> textRequests;
    if (withTexts) textRequests = requestWindowTexts(*queries, stacked->windows, X11WindowTextSet::titleAndApplication);
    auto facts = readWindowFacts(*queries, stacked->windows, deadline());
    auto layout = collectMonitorLayout(*queries, layoutRequest, deadline());
    auto texts = textRequests ? collectWindowTexts(*queries, *textRequests, deadline())
                              : std::expected<std::vector<X11WindowTexts>, X11ReplyError>();
    if (!layout || !facts || !texts) return std::nullopt;
    StackedWindowFacts read{std::move(*facts), std::move(stacked->unmanaged), stacked->shallow, layout->origin(), {}};
    for (std::size_t index = 0; index < texts->size(); ++index) {
      read.texts.emplace(stacked->windows[index], std::move((*texts)[index]));
    }
    return read;
  }

  struct TopLevels {
    std::map<xcb_window_t, xcb_window_t> clients;  // child of the root -> client
    bool shallow = true;  // no client nested deeper than right in its frame
  };
  // The root's children that hold each client (the window manager's frames), in rounds of pipelined
  // tree queries.
  TopLevels topLevelsOf(const std::vector<xcb_window_t>& clients) {
    TopLevels topLevels;
    std::vector<std::pair<xcb_window_t, xcb_window_t>> climbing;  // (client, window reached)
    for (const auto client : clients) climbing.emplace_back(client, client);
    for (int depth = 0; depth <= kMaximumFrameDepth && !climbing.empty(); ++depth) {
      std::vector<xcb_query_tree_cookie_t> cookies;
      for (const auto& [client, window] : climbing) cookies.push_back(xcb_query_tree(queries->raw(), window));
      std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
      for (std::size_t index = 0; index < climbing.size(); ++index) {
        auto tree = queries->reply<xcb_query_tree_reply_t>(cookies[index], deadline());
        if (!tree) continue;
        if ((*tree)->parent == queries->root()) {
          topLevels.clients.emplace(climbing[index].second, climbing[index].first);
          if (depth > 1) topLevels.shallow = false;
        } else if ((*tree)->parent != XCB_WINDOW_NONE) {
          next.emplace_back(climbing[index].first, (*tree)->parent);
        }
      }
      climbing = std::move(next);
    }
    return topLevels;
  }
};

std::expected<std::shared_ptr<X11Desktop>, X11DesktopFailure> X11Desktop::open(X11DesktopOptions options) {
  // A write to a connection the server has closed must fail with EPIPE, not end the process.
  ignoreBrokenPipeSignal();
  auto state = std::make_unique<Private>();
  state->options = std::move(options);
  if (!state->options.post) state->options.post = [](std::function<void()> work) { work(); };
  auto queries = XcbConnection::open(state->options.displayName);
  if (!queries) return std::unexpected(queries.error());
  state->queries = std::move(*queries);
  if (state->queries->extension(&xcb_res_id).present) {
    auto version = state->queries->reply<xcb_res_query_version_reply_t>(
        xcb_res_query_version(state->queries->raw(), 1, 2), state->deadline());
    state->hasResourceExtension = version && ((*version)->server_major > 1 || (*version)->server_minor >= 2);
  }
  state->registrations = std::make_shared<DesktopRegistrations>(state->options.post);
  auto reader = X11EventReader::start(state->options.displayName, state->registrations, state->options.callTimeout,
                                      state->options.connectionLost);
  if (!reader) return std::unexpected(reader.error());
  state->reader = std::move(*reader);
  state->sessionNotifications = LoginSessionNotifications::start(
      state->options.sessionNotifications, [registrations = state->registrations](std::string_view name) {
        registrations->postWorkspace({std::string(name), std::nullopt});
      });
  return std::shared_ptr<X11Desktop>(new X11Desktop(std::move(state)));
}

X11Desktop::X11Desktop(std::unique_ptr<Private> state) : state_(std::move(state)) {}

// The listeners stop (and join their threads) before the connections and registrations go.
X11Desktop::~X11Desktop() {
  state_->sessionNotifications.reset();
  state_->reader.reset();
}

bool X11Desktop::sessionNotificationsListening(std::chrono::milliseconds timeout) const {
  return state_->sessionNotifications->waitUntilListening(timeout);
}

std::optional<X11DesktopFailure> X11Desktop::failure() const {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->queries->lost()) {
      return X11DesktopFailure{X11DesktopFailure::Kind::connectionLost, state_->options.displayName};
    }
  }
  return state_->reader->failure();
}

// --- DisplayScreens ---

std::vector<ScreenDescription> X11Desktop::screens() {
  std::lock_guard lock(state_->mutex);
  auto layout = state_->layout();
  return layout ? layout->screens() : std::vector<ScreenDescription>{};
}

std::uint32_t X11Desktop::mainDisplayID() {
  std::lock_guard lock(state_->mutex);
  auto layout = state_->layout();
  if (!layout || layout->primary() == nullptr) return 0;
  return layout->primary()->displayID;
}

// --- WindowListQueries ---

std::optional<WindowRecordList> X11Desktop::copyWindowRecords(std::uint32_t windowID) {
  const std::uint32_t one[] = {windowID};
  return copyWindowRecords(one);
}

std::optional<WindowRecordList> X11Desktop::copyWindowRecords(std::span<const std::uint32_t> windowIDs) {
  std::lock_guard lock(state_->mutex);
  return state_->recordsOf(windowIDs);
}

// Read again only when the reader has heard of a change since the last reading: a still desktop is
// answered without the server.
std::optional<WindowRecordList> X11Desktop::copyOnScreenWindowList() {
  std::lock_guard lock(state_->mutex);
  auto& queries = *state_->queries;
  // Taken before the reading: a change during it counts after, so the next call reads again.
  const auto changes = queries.lost() ? std::nullopt : state_->reader->onScreenListChanges();
  auto& kept = state_->onScreenList;
  if (changes && kept && kept->changes == *changes) return kept->records;
  kept.reset();
  const auto stacked = state_->stackedWindowFacts(false);
  if (!stacked) return std::nullopt;
  WindowRecordList records;
  for (const auto& window : stacked->facts) {
    if (!window.viewable || isDesktopWindow(queries, window)) continue;
    if (stacked->unmanaged.contains(window.window) && !window.overrideRedirect) continue;
    records.push_back(windowRecord(queries, window, stacked->origin));
  }
  // A client nested deeper in its frame may move or unmap with no notice the reader hears.
  if (changes && stacked->shallow) kept = Private::KeptOnScreenList{*changes, records};
  return records;
}

// --- WindowInventoryQueries ---

GuardedResult<std::vector<std::uint32_t>> X11Desktop::copyAssociatedWindows(std::uint32_t windowID) {
  using Answer = GuardedResult<std::vector<std::uint32_t>>;
  std::lock_guard lock(state_->mutex);
  auto& queries = *state_->queries;
  auto clientList = queries.reply<xcb_get_property_reply_t>(
      requestProperty(queries.raw(), queries.root(), queries.atoms().netClientList, XCB_ATOM_WINDOW, 65536),
      state_->deadline());
  if (!clientList) return Answer::failed(guardedStatusOf(clientList.error()));
  auto windows = propertyValues(clientList->get(), XCB_ATOM_WINDOW).values;
  const bool listed = std::ranges::find(windows, windowID) != windows.end();
  if (!listed) windows.push_back(windowID);  // an unmanaged window may still name its owner
  auto texts = readWindowTexts(queries, std::vector<xcb_window_t>(windows.begin(), windows.end()),
                               X11WindowTextSet::transientFor, state_->deadline());
  if (!texts) return Answer::failed(guardedStatusOf(texts.error()));
  if (!listed) {
    auto attributes = queries.reply<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes(queries.raw(), windowID), state_->deadline());
    if (!attributes) {
      if (attributes.error().kind == X11ReplyError::Kind::protocolError) return Answer::made(std::nullopt);
      return Answer::failed(guardedStatusOf(attributes.error()));
    }
  }
  std::map<std::uint32_t, std::uint32_t> transientFor;
  for (std::size_t index = 0; index < windows.size(); ++index) {
    if ((*texts)[index].transientFor) transientFor.emplace(windows[index], *(*texts)[index].transientFor);
  }
  return Answer::made(associatedWindowsOf(windowID, transientFor));
}

std::optional<RecordValue> X11Desktop::copyWindowListDescriptions(bool withTitles) {
  std::lock_guard lock(state_->mutex);
  auto& queries = *state_->queries;
  const auto stacked = state_->stackedWindowFacts(withTitles);
  if (!stacked) return std::nullopt;
  RecordValue::Array records;
  for (const auto& window : stacked->facts) {
    if (isDesktopWindow(queries, window)) continue;
    // Managed windows count mapped or not; of the rest only the popups that show.
    if (stacked->unmanaged.contains(window.window) && !(window.overrideRedirect && window.viewable)) continue;
    auto record = windowRecord(queries, window, stacked->origin);
    const auto texts = stacked->texts.find(window.window);
    records.push_back(texts != stacked->texts.end() ? withWindowTexts(record, texts->second) : std::move(record));
  }
  return RecordValue::array(std::move(records));
}

// --- ManagedSpaceWindowLists ---

std::expected<void, WindowServerOpenFailure> X11Desktop::openSpaceWindowLists() {
  std::lock_guard lock(state_->mutex);
  if (state_->queries->lost()) return std::unexpected(WindowServerOpenFailure::frameworkUnavailable);
  return {};
}

std::uint32_t X11Desktop::spaceListConnectionID() {
  std::lock_guard lock(state_->mutex);
  return state_->queries->lost() ? 0 : state_->queries->resourceBase();
}

GuardedResult<RecordValue> X11Desktop::copyManagedDisplaySpaces(std::uint32_t connection) {
  std::lock_guard lock(state_->mutex);
  if (state_->queries->lost()) return GuardedResult<RecordValue>::failed(GuardedCallStatus::facilityMissing);
  if (connection != state_->queries->resourceBase()) return GuardedResult<RecordValue>::failed(GuardedCallStatus::refused);
  // A window manager that keeps no desktops has the one.
  const auto desktops = std::max<std::uint32_t>(state_->numberOfDesktops().value_or(1), 1);
  RecordValue::Array spaces;
  for (std::uint32_t index = 0; index < desktops; ++index) {
    spaces.push_back(RecordValue::dictionary({{"id64", RecordValue::integer(std::int64_t{index} + 1)}}));
  }
  return GuardedResult<RecordValue>::made(RecordValue::array(
      {RecordValue::dictionary({{"Display Identifier", RecordValue::text("Main")},
                                {"Spaces", RecordValue::array(std::move(spaces))}})}));
}

GuardedResult<RecordValue> X11Desktop::copyWindowsWithOptionsAndTags(std::uint32_t connection, std::uint32_t owner,
                                                                     std::span<const std::uint64_t> spaces,
                                                                     std::uint32_t, std::uint64_t, std::uint64_t) {
  using Result = GuardedResult<RecordValue>;
  std::lock_guard lock(state_->mutex);
  auto& queries = *state_->queries;
  if (queries.lost()) return Result::failed(GuardedCallStatus::facilityMissing);
  // Only the list of every owner has an X11 counterpart.
  if (connection != queries.resourceBase() || owner != 0) return Result::failed(GuardedCallStatus::refused);
  auto stacking = readStackingClientList(queries, state_->deadline());
  if (!stacking) return Result::failed(guardedStatusOf(stacking.error()));
  auto desktops = readWindowDesktops(queries, *stacking, state_->deadline());
  if (!desktops) return Result::failed(guardedStatusOf(desktops.error()));
  RecordValue::Array windows;
  for (std::size_t index = stacking->size(); index-- > 0;) {
    const auto desktop = (*desktops)[index];
    const bool onAsked = !desktop || *desktop == kX11AllDesktops ||
                         std::ranges::find(spaces, std::uint64_t{*desktop} + 1) != spaces.end();
    if (onAsked) windows.push_back(RecordValue::integer((*stacking)[index]));
  }
  return Result::made(RecordValue::array(std::move(windows)));
}

// --- WindowServerConnection ---

std::expected<void, WindowServerOpenFailure> X11Desktop::open() {
  std::lock_guard lock(state_->mutex);
  if (state_->queries->lost()) return std::unexpected(WindowServerOpenFailure::frameworkUnavailable);
  if (!state_->hasResourceExtension) return std::unexpected(WindowServerOpenFailure::symbolUnavailable);
  return {};
}

std::int32_t X11Desktop::mainConnectionID() {
  std::lock_guard lock(state_->mutex);
  if (state_->queries->lost()) return 0;
  return static_cast<std::int32_t>(state_->queries->resourceBase());
}

std::int32_t X11Desktop::registerNotify(std::int32_t connection, WindowServerNotifyCallback callback,
                                        std::uint32_t eventType, std::uintptr_t context) {
  if (failure()) return kX11ConnectionLostStatus;
  if (callback == nullptr) return kBadValueStatus;
  state_->registrations->addNotify(connection, callback, eventType, context);
  return 0;
}

std::int32_t X11Desktop::removeNotify(std::int32_t connection, WindowServerNotifyCallback callback,
                                      std::uint32_t eventType, std::uintptr_t context) {
  return state_->registrations->removeNotify(connection, callback, eventType, context) ? 0 : kBadValueStatus;
}

std::int32_t X11Desktop::requestNotificationsForWindows(std::int32_t, std::span<const std::uint32_t> windowIDs) {
  if (failure()) return kX11ConnectionLostStatus;
  state_->registrations->setNotificationWindows(windowIDs);
  if (!state_->reader->awaitInterestApplied() && failure()) return kX11ConnectionLostStatus;
  return 0;
}

WindowServerCallResult<DesktopRect> X11Desktop::getWindowBounds(std::int32_t, std::uint32_t windowID) {
  std::lock_guard lock(state_->mutex);
  auto layout = state_->layout();
  if (!layout) return std::unexpected(statusOf(layout.error()));
  auto facts = state_->factsOf(windowID);
  if (!facts) return std::unexpected(statusOf(facts.error()));
  const auto origin = layout->origin();
  return DesktopRect{facts->outerFrame.x - origin.x, facts->outerFrame.y - origin.y, facts->outerFrame.width,
                     facts->outerFrame.height};
}

WindowServerCallResult<std::int32_t> X11Desktop::getWindowOwner(std::int32_t, std::uint32_t windowID) {
  std::lock_guard lock(state_->mutex);
  auto& queries = *state_->queries;
  // The window exists as the bounds' readings tell: the reader's while it keeps them, so that a window
  // destroyed since is not given bounds and refused an owner until the reader hears of its end.
  if (queries.lost() || !state_->reader->currentFacts(windowID)) {
    auto geometry =
        queries.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(queries.raw(), windowID), state_->deadline());
    if (!geometry) return std::unexpected(statusOf(geometry.error()));
  }
  // A window belongs to the client whose id base it carries.
  return static_cast<std::int32_t>(windowID & ~queries.resourceMask());
}

WindowServerCallResult<std::int32_t> X11Desktop::connectionGetPID(std::int32_t connection) {
  std::lock_guard lock(state_->mutex);
  if (connection <= 0) return std::unexpected(kBadValueStatus);
  auto pid = readClientProcessID(*state_->queries, static_cast<std::uint32_t>(connection), state_->deadline());
  if (!pid) return std::unexpected(statusOf(pid.error()));
  if (!*pid) return std::unexpected(kBadValueStatus);
  return **pid;
}

GuardedResult<std::string> X11Desktop::copyManagedDisplayForWindow(std::int32_t, std::uint32_t windowID) {
  std::lock_guard lock(state_->mutex);
  auto layout = state_->layout();
  if (!layout) return GuardedResult<std::string>::failed(guardedStatusOf(layout.error()));
  auto facts = state_->factsOf(windowID);
  if (!facts) return GuardedResult<std::string>::failed(guardedStatusOf(facts.error()));
  // EWMH knows no managing display: the one showing most of the window manages it.
  const auto* monitor = layout->monitorShowing(facts->outerFrame);
  if (monitor == nullptr) return GuardedResult<std::string>::made(std::nullopt);
  return GuardedResult<std::string>::made(displayUUIDText(monitor->displayID));
}

std::uint32_t X11Desktop::displayIDForDisplayUUID(std::string_view uuid) {
  const auto displayID = displayIDInUUIDText(uuid);
  if (!displayID) return 0;
  std::lock_guard lock(state_->mutex);
  auto layout = state_->layout();
  if (!layout) return 0;
  const bool known = std::ranges::any_of(layout->monitors, [&](const X11Monitor& m) { return m.displayID == *displayID; });
  return known ? *displayID : 0;
}

// --- WindowSpaceOperations ---

GuardedResult<std::vector<std::uint64_t>> X11Desktop::copySpaces(std::uint32_t windowID) {
  using Result = GuardedResult<std::vector<std::uint64_t>>;
  std::lock_guard lock(state_->mutex);
  const auto reading = state_->spaceReadingOf(windowID);
  if (!reading) return Result::failed(guardedStatusOf(reading.error()));
  if (reading->fullscreen) return Result::made(std::vector<std::uint64_t>{kFullscreenSpaceBit | windowID});
  const auto& desktopValues = reading->desktop;
  // The window manager gives the desktop as one cardinal; anything else is not the shape asked for.
  if (desktopValues.state == X11PropertyValues::State::wrongType) return Result::failed(GuardedCallStatus::refused);
  const auto desktop = desktopValues.first();
  if (!desktop) return Result::made(std::vector<std::uint64_t>{});
  if (*desktop != kX11AllDesktops) return Result::made(std::vector<std::uint64_t>{std::uint64_t{*desktop} + 1});
  // A window on every desktop is on every space.
  const auto desktops = state_->numberOfDesktops();
  if (!desktops) return Result::failed(GuardedCallStatus::facilityMissing);
  std::vector<std::uint64_t> spaces;
  for (std::uint64_t space = 1; space <= *desktops; ++space) spaces.push_back(space);
  return Result::made(std::move(spaces));
}

GuardedResult<std::int32_t> X11Desktop::spaceType(std::uint64_t spaceID) {
  if ((spaceID & kFullscreenSpaceBit) != 0) return GuardedResult<std::int32_t>::made(kFullscreenSpaceType);
  std::lock_guard lock(state_->mutex);
  const auto desktops = state_->numberOfDesktops();
  if (!desktops) return GuardedResult<std::int32_t>::failed(GuardedCallStatus::facilityMissing);
  if (spaceID == 0 || spaceID > *desktops) return GuardedResult<std::int32_t>::made(std::nullopt);
  return GuardedResult<std::int32_t>::made(kWindowedSpaceType);
}

GuardedResult<SpaceTransform> X11Desktop::spaceTransform(std::uint64_t spaceID) {
  // EWMH has no transitions between desktops: every space stands still.
  const auto type = spaceType(spaceID);
  if (type.status != GuardedCallStatus::made) return GuardedResult<SpaceTransform>::failed(type.status);
  if (!type.payload) return GuardedResult<SpaceTransform>::made(std::nullopt);
  return GuardedResult<SpaceTransform>::made(SpaceTransform::identity());
}

// --- WorkspaceEvents ---

std::optional<std::int32_t> X11Desktop::frontmostApplicationProcessID() {
  std::lock_guard lock(state_->mutex);
  auto& queries = *state_->queries;
  if (const auto window = activeWindowOf(queries, state_->deadline())) {
    if (auto pid = readClientProcessID(queries, *window, state_->deadline()); pid && *pid) state_->lastFrontmost = **pid;
  }
  // With no active window the last application stays frontmost (see the event reader).
  if (!state_->lastFrontmost) state_->lastFrontmost = state_->reader->lastActiveProcessID();
  return state_->lastFrontmost;
}

// --- WindowActivation ---

std::optional<std::uint32_t> X11Desktop::activeWindow() {
  std::lock_guard lock(state_->mutex);
  return activeWindowOf(*state_->queries, state_->deadline());
}

std::expected<WindowManagerFrame, WindowManagerFrameError> X11Desktop::frameOfWindow(std::uint32_t windowID) {
  std::lock_guard lock(state_->mutex);
  auto frame = readWindowManagerFrame(*state_->queries, windowID, state_->deadline());
  if (frame) return *frame;
  switch (frame.error().kind) {
    case X11ReplyError::Kind::protocolError: return std::unexpected(WindowManagerFrameError::windowMissing);
    case X11ReplyError::Kind::deadlineExceeded: return std::unexpected(WindowManagerFrameError::timedOut);
    case X11ReplyError::Kind::connectionLost: return std::unexpected(WindowManagerFrameError::connectionLost);
  }
  return std::unexpected(WindowManagerFrameError::connectionLost);
}

std::int32_t X11Desktop::activateWindow(std::uint32_t windowID) {
  std::lock_guard lock(state_->mutex);
  auto& queries = *state_->queries;
  // The window must exist: the window manager ignores a request for one that does not. Its reply comes
  // in the round trip that reads the server's time.
  const auto geometryCookie = xcb_get_geometry(queries.raw(), windowID);
  // Source 2: a pager, which window managers obey as the user's own choice, stamped with the server's
  // current time so that it is not taken for a stale request (no time when the server gives none).
  if (state_->serverTimeWindow == XCB_WINDOW_NONE) state_->serverTimeWindow = createServerTimeWindow(queries);
  const auto serverTime = readServerTime(queries, state_->serverTimeWindow, state_->deadline());
  auto geometry = queries.reply<xcb_get_geometry_reply_t>(geometryCookie, state_->deadline());
  if (!geometry) return statusOf(geometry.error());
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = windowID;
  request.type = queries.atoms().netActiveWindow;
  request.data.data32[0] = 2;
  request.data.data32[1] = serverTime.value_or(XCB_CURRENT_TIME);
  xcb_send_event(queries.raw(), 0, queries.root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&request));
  auto delivered = queries.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(queries.raw()), state_->deadline());
  if (!delivered) return statusOf(delivered.error());
  return 0;
}

// --- InputFocus ---

std::optional<InputFocusHolder> X11Desktop::inputFocusHolder() {
  std::lock_guard lock(state_->mutex);
  auto& queries = *state_->queries;
  const auto deadline = state_->deadline();
  const auto clientsCookie =
      requestProperty(queries.raw(), queries.root(), queries.atoms().netClientList, XCB_ATOM_WINDOW, 65536);
  auto focus = queries.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(queries.raw()), deadline);
  auto clientList = queries.reply<xcb_get_property_reply_t>(clientsCookie, deadline);
  if (!focus || !clientList) return std::nullopt;
  const xcb_window_t window = (*focus)->focus;
  if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == queries.root()) return std::nullopt;
  // The process is the one of the client window that holds the focus window (a window another program
  // embedded in it counts as that client's): a managed client, else the root's child it lies in.
  const auto clients = propertyValues(clientList->get(), XCB_ATOM_WINDOW).values;
  xcb_window_t client = window;
  for (xcb_window_t at = window; at != XCB_NONE && at != queries.root();) {
    client = at;
    if (std::ranges::find(clients, at) != clients.end()) break;
    auto tree = queries.reply<xcb_query_tree_reply_t>(xcb_query_tree(queries.raw(), at), deadline);
    if (!tree) return std::nullopt;
    at = (*tree)->parent;
  }
  const auto owner = readClientProcessID(queries, client, deadline);
  return InputFocusHolder{window, owner && *owner ? **owner : 0};
}

std::int32_t X11Desktop::focusWindow(std::uint32_t windowID) {
  std::lock_guard lock(state_->mutex);
  auto& queries = *state_->queries;
  xcb_set_input_focus(queries.raw(), XCB_INPUT_FOCUS_PARENT, windowID, XCB_CURRENT_TIME);
  auto focus = queries.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(queries.raw()), state_->deadline());
  if (!focus) return statusOf(focus.error());
  // The server refuses a window that is gone or does not show; its error arrives as an event.
  return (*focus)->focus == windowID ? 0 : XCB_MATCH;
}

WorkspaceObserverToken X11Desktop::addObserver(std::string_view name, WorkspaceNotificationHandler handler) {
  return state_->registrations->addWorkspaceObserver(name, std::move(handler));
}

void X11Desktop::removeObserver(WorkspaceObserverToken token) { state_->registrations->removeWorkspaceObserver(token); }

// --- PointerMonitor ---

std::optional<PointerMonitorToken> X11Desktop::addLocalMonitor(PointerEventMask mask, PointerEventHandler handler) {
  if (failure()) return std::nullopt;
  return state_->registrations->addPointerMonitor(true, mask, std::move(handler));
}

std::optional<PointerMonitorToken> X11Desktop::addGlobalMonitor(PointerEventMask mask, PointerEventHandler handler) {
  if (failure()) return std::nullopt;
  return state_->registrations->addPointerMonitor(false, mask, std::move(handler));
}

void X11Desktop::removeMonitor(PointerMonitorToken token) { state_->registrations->removePointerMonitor(token); }

DesktopPoint X11Desktop::mouseLocation() {
  std::lock_guard lock(state_->mutex);
  auto& queries = *state_->queries;
  auto layout = state_->layout();
  auto pointer = queries.reply<xcb_query_pointer_reply_t>(xcb_query_pointer(queries.raw(), queries.root()),
                                                          state_->deadline());
  if (!layout || !pointer) return {};
  return layout->toScreenCoordinates(DesktopPoint{double((*pointer)->root_x), double((*pointer)->root_y)});
}

// --- WindowEventMonitor ---

std::optional<WindowEventToken> X11Desktop::observeWindow(std::uint32_t windowID, WindowEventHandler handler) {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->factsOf(windowID)) return std::nullopt;
  }
  const auto token = state_->registrations->addWindowObserver(windowID, std::move(handler));
  // Late selections only delay the window's events; the observer stands.
  state_->reader->awaitInterestApplied();
  return token;
}

void X11Desktop::removeWindowObserver(WindowEventToken token) { state_->registrations->removeWindowObserver(token); }

// --- WindowChangeSignals ---

WindowChangeToken X11Desktop::observeWindowChanges(std::uint32_t windowID, WindowChangeHandler handler) {
  return state_->registrations->addWindowChangeObserver(windowID, std::move(handler));
}

void X11Desktop::removeWindowChangeObserver(WindowChangeToken token) {
  state_->registrations->removeWindowChangeObserver(token);
}

}  // namespace platform
