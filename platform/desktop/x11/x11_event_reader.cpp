#include "platform/desktop/x11/x11_event_reader.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/concurrency/call_deadline.hpp"
#include "platform/desktop/x11/x11_properties.hpp"
#include "platform/desktop/x11/x11_window_facts.hpp"

namespace platform {
namespace {

// Long enough to notice a stop request or a lost connection that poll() did not report.
constexpr int kReaderWaitMilliseconds = 1000;
// How long a watched window's destruction waits for its owner's end to show, when the owner is ending.
constexpr int kOwnerEndGraceMilliseconds = 20;
// The root reports its children's creation, stacking, moves and mapping; its own properties name the
// managed clients and the work area.
constexpr std::uint32_t kRootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
// A child of the root (a frame, or a popup the list shows itself): its type, state and opacity.
constexpr std::uint32_t kTopLevelMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
// A watched window's frame: its moves too.
constexpr std::uint32_t kWatchedFrameMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
// A managed client (watched or not): its size and place in its frame, its mapping and its properties.
constexpr std::uint32_t kClientMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

void selectEvents(xcb_connection_t* connection, xcb_window_t window, std::uint32_t mask) {
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

int openProcessDescriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

void wakeReader(const foundation::UniqueDescriptor& wake) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake.get(), &one, sizeof one);
}

}  // namespace

std::expected<std::unique_ptr<X11EventReader>, X11DesktopFailure> X11EventReader::start(
    const std::string& displayName, std::shared_ptr<DesktopRegistrations> registrations,
    std::chrono::milliseconds callTimeout, LostHandler lost) {
  auto connection = XcbConnection::open(displayName);
  if (!connection) return std::unexpected(connection.error());
  auto& opened = **connection;
  const auto input = opened.extension(&xcb_input_id);
  const auto randr = opened.extension(&xcb_randr_id);
  if (!input.present) return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::extensionMissing, "XInputExtension"});
  if (!randr.present) return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::extensionMissing, "RANDR"});

  const auto deadline = std::chrono::steady_clock::now() + callTimeout;
  // Raw events reach the root of every client only from XI 2.1 on, and only a client that has said it
  // speaks that version gets them.
  auto version = opened.reply<xcb_input_xi_query_version_reply_t>(xcb_input_xi_query_version(opened.raw(), 2, 2), deadline);
  if (!version || (*version)->major_version < 2) {
    return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::extensionMissing, "XInputExtension 2"});
  }
  selectEvents(opened.raw(), opened.root(), kRootMask);
  // Any change of the screen, its outputs or their CRTCs may change the monitors.
  xcb_randr_select_input(opened.raw(), opened.root(),
                         XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                             XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } buttons{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
  xcb_input_xi_select_events(opened.raw(), opened.root(), 1, &buttons.head);

  foundation::UniqueDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.isOpen()) return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::displayUnavailable, "eventfd"});
  std::unique_ptr<X11EventReader> reader(
      new X11EventReader(std::move(*connection), std::move(registrations), callTimeout, std::move(lost), std::move(wake)));
  reader->inputOpcode_ = input.majorOpcode;
  reader->screenChangeEvent_ = static_cast<std::uint8_t>(randr.firstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY);
  reader->randrNotifyEvent_ = static_cast<std::uint8_t>(randr.firstEvent + XCB_RANDR_NOTIFY);
  if (auto tree = opened.reply<xcb_query_tree_reply_t>(xcb_query_tree(opened.raw(), opened.root()), deadline)) {
    const auto* children = xcb_query_tree_children(tree->get());
    for (int index = 0; index < xcb_query_tree_children_length(tree->get()); ++index) {
      reader->selectTopLevel(children[index]);
    }
  }
  reader->layoutMayHaveChanged();
  reader->activeWindowMayHaveChanged(false);
  reader->desktopsMayHaveChanged();
  reader->refreshOwners();
  if (reader->connection_->lost()) {
    return std::unexpected(X11DesktopFailure{X11DesktopFailure::Kind::connectionLost, displayName});
  }
  // The wake-up descriptor lives as long as the callback that may still be running when the reader goes.
  reader->registrations_->setInterestChanged([wake = reader->wake_, interest = reader->interest_] {
    {
      std::lock_guard lock(interest->mutex);
      ++interest->requested;
    }
    wakeReader(*wake);
  });
  reader->thread_ = std::thread([raw = reader.get()] { raw->run(); });
  return reader;
}

X11EventReader::X11EventReader(std::unique_ptr<XcbConnection> connection, std::shared_ptr<DesktopRegistrations> registrations,
                               std::chrono::milliseconds callTimeout, LostHandler lost, foundation::UniqueDescriptor wake)
    : connection_(std::move(connection)),
      registrations_(std::move(registrations)),
      callTimeout_(callTimeout),
      lost_(std::move(lost)),
      wake_(std::make_shared<foundation::UniqueDescriptor>(std::move(wake))) {}

X11EventReader::~X11EventReader() {
  registrations_->setInterestChanged(nullptr);
  stopping_ = true;
  wakeReader(*wake_);
  if (thread_.joinable()) thread_.join();
}

std::optional<X11DesktopFailure> X11EventReader::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::optional<std::int32_t> X11EventReader::lastActiveProcessID() const {
  std::lock_guard lock(mutex_);
  return activeProcessID_;
}

std::optional<X11MonitorLayout> X11EventReader::currentLayout() const {
  std::lock_guard lock(mutex_);
  return currentLayout_;
}

std::optional<std::uint64_t> X11EventReader::onScreenListChanges() const {
  if (!onScreenListTrusted_) return std::nullopt;
  return onScreenListChanges_.load();
}


void X11EventReader::run() {
  while (!stopping_) {
    applyInterest();
    while (auto event = connection_->nextEvent()) {
      handle(*event);
      if (stopping_) return;
    }
    settleOnScreenListChanges();
    if (connection_->lost()) return reportLost();
    if (!connection_->hasEventReady()) waitForActivity();
  }
}

bool X11EventReader::awaitInterestApplied() {
  std::unique_lock lock(interest_->mutex);
  const auto wanted = interest_->requested;
  const auto deadline = foundation::withinBlockingCallDeadline(std::chrono::steady_clock::now() + callTimeout_);
  return interest_->changed.wait_until(lock, deadline, [&] { return interest_->abandoned || interest_->applied >= wanted; }) &&
         !interest_->abandoned;
}

void X11EventReader::reportLost() {
  const X11DesktopFailure failure{X11DesktopFailure::Kind::connectionLost, "the observation connection"};
  // No notice will come any more: what was read stops being current.
  spaceReadings_.forgetAll();
  currentFacts_.clear();
  onScreenListTrusted_ = false;
  {
    std::lock_guard lock(mutex_);
    failure_ = failure;
    currentLayout_.reset();
  }
  {
    std::lock_guard lock(interest_->mutex);
    interest_->abandoned = true;
  }
  interest_->changed.notify_all();
  if (lost_) lost_(failure);
}

void X11EventReader::waitForActivity() {
  std::vector<pollfd> descriptors{{connection_->descriptor(), POLLIN, 0}, {wake_->get(), POLLIN, 0}};
  std::vector<pid_t> processes;
  for (const auto& [pid, descriptor] : owners_.processes) {
    descriptors.push_back({descriptor.get(), POLLIN, 0});
    processes.push_back(pid);
  }
  if (::poll(descriptors.data(), descriptors.size(), kReaderWaitMilliseconds) <= 0) return;
  if ((descriptors[1].revents & POLLIN) != 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto drained = ::read(wake_->get(), &count, sizeof count);
  }
  std::vector<pid_t> ended;
  for (std::size_t index = 0; index < processes.size(); ++index) {
    if (descriptors[index + 2].revents != 0) ended.push_back(processes[index]);
  }
  if (!ended.empty()) ownersEnded(ended);
  connection_->readAvailable();
}

// The server destroys the windows of a process that ends once its connection closes, and that notice can be
// read before the owner's descriptor is polled: the owner's end is told first, so that it is not taken for a
// close of the window.
void X11EventReader::ownerMayHaveEndedWith(pid_t owner) {
  const auto descriptor = owners_.processes.find(owner);
  if (descriptor == owners_.processes.end()) return;
  pollfd ended{descriptor->second.get(), POLLIN, 0};
  if (::poll(&ended, 1, kOwnerEndGraceMilliseconds) > 0) ownersEnded({owner});
}

void X11EventReader::ownersEnded(const std::vector<pid_t>& ended) {
  for (const pid_t pid : ended) {
    owners_.processes.erase(pid);
    registrations_->postWorkspace({std::string(workspace_notification::didTerminateApplication), pid});
  }
}

std::optional<xcb_window_t> X11EventReader::clientOf(xcb_window_t window) const {
  if (watched_.contains(window)) return window;
  for (const auto& [client, watched] : watched_) {
    if (watched.frame == window) return client;
  }
  return std::nullopt;
}

void X11EventReader::applyInterest() {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(interest_->mutex);
    generation = interest_->requested;
  }
  const auto wanted = registrations_->wantedWindows();
  for (auto it = watched_.begin(); it != watched_.end();) {
    if (wanted.contains(it->first)) {
      ++it;
      continue;
    }
    spaceReadings_.setWindow(it->first, std::nullopt);
    currentFacts_.set(it->first, std::nullopt);
    selectEvents(connection_->raw(), it->first, knownClients_.contains(it->first) ? kClientMask : 0);
    if (it->second.frame != 0) selectEvents(connection_->raw(), it->second.frame, kTopLevelMask);
    it = watched_.erase(it);
  }
  for (const auto client : wanted) {
    if (!watched_.contains(client)) watch(client);
  }
  // Each new window's reading in watch() was answered after its selections, so the server has them.
  connection_->flush();
  {
    std::lock_guard lock(interest_->mutex);
    interest_->applied = generation;
  }
  interest_->changed.notify_all();
}

void X11EventReader::watch(xcb_window_t client) {
  selectEvents(connection_->raw(), client, kClientMask);
  auto& watched = watched_[client];
  selectFrame(client, watched);
  if (auto facts = refreshFacts(client)) {
    watched.lastFrame = facts->outerFrame;
    watched.hidden = isMinimizedWindow(connection_->atoms(), facts->states, facts->wmState);
  }
  // Read after the selections: every later change comes as a notice.
  spaceMayHaveChanged(client);
}

void X11EventReader::selectFrame(xcb_window_t client, Watched& watched) {
  // The window manager's frame is the ancestor just below the root; moves of the frame are what a
  // reparenting window manager reports.
  xcb_window_t frame = 0;
  int levels = 0;
  bool complete = false;
  for (xcb_window_t window = client;;) {
    auto tree = connection_->reply<xcb_query_tree_reply_t>(xcb_query_tree(connection_->raw(), window), deadline());
    if (!tree) break;
    if ((*tree)->parent == connection_->root() || (*tree)->parent == XCB_WINDOW_NONE) {
      complete = true;
      break;
    }
    window = (*tree)->parent;
    frame = window;
    ++levels;
  }
  watched.shallow = complete && levels <= 1;
  if (watched.frame != 0 && watched.frame != frame) selectEvents(connection_->raw(), watched.frame, kTopLevelMask);
  if (watched.frame != frame) watched.frameSize.reset();
  watched.frame = frame;
  if (frame != 0) selectEvents(connection_->raw(), frame, kWatchedFrameMask);
}

void X11EventReader::selectTopLevel(xcb_window_t window) {
  // A watched window's frame keeps the selection that also reports its moves.
  const bool watchedFrame = std::ranges::any_of(watched_, [&](const auto& entry) { return entry.second.frame == window; });
  if (!watchedFrame && !watched_.contains(window)) selectEvents(connection_->raw(), window, kTopLevelMask);
  onScreenListChangePending_ = true;
}

void X11EventReader::selectListedClients(const std::set<xcb_window_t>& added) {
  for (const auto client : added) selectEvents(connection_->raw(), client, kClientMask);
  if (!added.empty()) onScreenListChangePending_ = true;
}

bool X11EventReader::mayChangeOnScreenList(const xcb_generic_event_t& event) const {
  const std::uint8_t type = event.response_type & 0x7f;
  switch (type) {
    case XCB_CREATE_NOTIFY:
    case XCB_DESTROY_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
      return true;
    case XCB_PROPERTY_NOTIFY: {
      const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      const auto& atoms = connection_->atoms();
      if (property.window == connection_->root()) {
        return property.atom == atoms.netClientList || property.atom == atoms.netWorkarea ||
               property.atom == atoms.netCurrentDesktop;
      }
      return property.atom == atoms.netWmState || property.atom == atoms.netWmWindowType ||
             property.atom == atoms.netWmWindowOpacity || property.atom == atoms.gtkFrameExtents ||
             property.atom == atoms.netFrameExtents;
    }
    default:
      return type == screenChangeEvent_ || type == randrNotifyEvent_;
  }
}

void X11EventReader::settleOnScreenListChanges() {
  if (!onScreenListChangePending_) return;
  // Answered once the server has taken every selection sent before it: later changes come as notices.
  if (!connection_->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_->raw()), deadline())) return;
  onScreenListChangePending_ = false;
  ++onScreenListChanges_;
}

// A structure notice the root's selection reports of one of its children; the watched windows' handling
// reads those of a window's own selection.
bool X11EventReader::reportedByTheRoot(const xcb_generic_event_t& event) const {
  xcb_window_t selecting = XCB_WINDOW_NONE;
  switch (event.response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: selecting = reinterpret_cast<const xcb_configure_notify_event_t&>(event).event; break;
    case XCB_MAP_NOTIFY: selecting = reinterpret_cast<const xcb_map_notify_event_t&>(event).event; break;
    case XCB_UNMAP_NOTIFY: selecting = reinterpret_cast<const xcb_unmap_notify_event_t&>(event).event; break;
    case XCB_REPARENT_NOTIFY: selecting = reinterpret_cast<const xcb_reparent_notify_event_t&>(event).event; break;
    case XCB_DESTROY_NOTIFY: selecting = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).event; break;
    case XCB_CIRCULATE_NOTIFY: selecting = reinterpret_cast<const xcb_circulate_notify_event_t&>(event).event; break;
    case XCB_GRAVITY_NOTIFY: selecting = reinterpret_cast<const xcb_gravity_notify_event_t&>(event).event; break;
    default: return false;
  }
  return selecting == connection_->root();
}

void X11EventReader::handle(const xcb_generic_event_t& event) {
  if (mayChangeOnScreenList(event)) onScreenListChangePending_ = true;
  const std::uint8_t type = event.response_type & 0x7f;
  if (type == XCB_CREATE_NOTIFY) {
    const auto& created = reinterpret_cast<const xcb_create_notify_event_t&>(event);
    if (created.parent == connection_->root()) selectTopLevel(created.window);
    return;
  }
  if (reportedByTheRoot(event)) return;
  if (type == XCB_CONFIGURE_NOTIFY) {
    const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
    if (const auto client = clientOf(configure.window); client && !frameResizedAheadOfItsClient(*client, configure)) {
      geometryMayHaveChanged(*client);
    }
  } else if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY) {
    // Whether the client is viewable: its own map state and its frame's.
    const auto mapped = type == XCB_MAP_NOTIFY ? reinterpret_cast<const xcb_map_notify_event_t&>(event).window
                                               : reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
    if (const auto client = clientOf(mapped)) refreshFacts(*client);
  } else if (type == XCB_REPARENT_NOTIFY) {
    const auto& reparent = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
    if (const auto found = watched_.find(reparent.window); found != watched_.end()) {
      selectFrame(reparent.window, found->second);
      geometryMayHaveChanged(reparent.window);
    }
  } else if (type == XCB_PROPERTY_NOTIFY) {
    const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (property.window == connection_->root()) {
      if (property.atom == connection_->atoms().netActiveWindow) {
        activeWindowMayHaveChanged(true);
      } else if (property.atom == connection_->atoms().netCurrentDesktop) {
        layoutMayHaveChanged();  // the work area is the current desktop's
        registrations_->postWorkspace({std::string(workspace_notification::activeSpaceDidChange), std::nullopt});
        // Which windows are on screen depends on the current desktop.
        for (const auto& [client, watched] : watched_) registrations_->postWindowChanged(client);
      } else if (property.atom == connection_->atoms().netWorkarea) {
        layoutMayHaveChanged();
      } else if (property.atom == connection_->atoms().netClientList) {
        refreshOwners();
      } else if (property.atom == connection_->atoms().netNumberOfDesktops) {
        desktopsMayHaveChanged();
      }
    } else if (watched_.contains(property.window)) {
      if (property.atom == connection_->atoms().netWmState || property.atom == connection_->atoms().wmState) {
        // The kept facts, which the window records are made of, and the minimise notices come from this one reading.
        hiddenMayHaveChanged(property.window, refreshFacts(property.window));
        if (property.atom == connection_->atoms().netWmState) spaceMayHaveChanged(property.window);
      } else if (property.atom == connection_->atoms().netWmDesktop) {
        spaceMayHaveChanged(property.window);
      } else if (property.atom == connection_->atoms().netWmWindowType ||
                 property.atom == connection_->atoms().netWmWindowOpacity ||
                 property.atom == connection_->atoms().gtkFrameExtents) {
        refreshFacts(property.window);
      } else if (property.atom == connection_->atoms().netFrameExtents) {
        geometryMayHaveChanged(property.window);
      }
    }
  } else if (type == XCB_DESTROY_NOTIFY) {
    const auto& destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
    const auto owner = owners_.ofClient.extract(destroyed.window);
    if (watched_.erase(destroyed.window) > 0) {
      if (owner) ownerMayHaveEndedWith(owner.mapped());
      spaceReadings_.setWindow(destroyed.window, std::nullopt);
      currentFacts_.set(destroyed.window, std::nullopt);
      registrations_->postWindowEvent({destroyed.window, WindowEventKind::destroyed});
      registrations_->postWindowChanged(destroyed.window);
    }
  } else if (type == XCB_GE_GENERIC) {
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension == inputOpcode_ &&
        (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS || generic.event_type == XCB_INPUT_RAW_BUTTON_RELEASE)) {
      const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
      pointerButton(raw.detail, generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS);
    }
  } else if (type == screenChangeEvent_) {
    layoutMayHaveChanged();
    registrations_->postWorkspace({std::string(workspace_notification::screenParametersDidChange), std::nullopt});
  } else if (type == randrNotifyEvent_) {
    layoutMayHaveChanged();
  }
}

std::optional<X11WindowFacts> X11EventReader::refreshFacts(xcb_window_t client) {
  const xcb_window_t one[] = {client};
  auto facts = readWindowFacts(*connection_, one, deadline());
  // A reading that failed is dropped, not kept: the desktop then reads the window afresh.
  std::optional<X11WindowFacts> read;
  if (facts && !facts->empty()) read = std::move(facts->front());
  const auto watched = watched_.find(client);
  currentFacts_.set(client, watched != watched_.end() && watched->second.shallow ? read : std::nullopt);
  registrations_->postWindowChanged(client);
  return read;
}

bool X11EventReader::frameResizedAheadOfItsClient(xcb_window_t client, const xcb_configure_notify_event_t& configure) {
  const auto found = watched_.find(client);
  if (found == watched_.end() || configure.window == client || configure.window != found->second.frame) return false;
  Watched& watched = found->second;
  const auto last = std::exchange(watched.frameSize, std::pair{configure.width, configure.height});
  return watched.shallow && last && *last != watched.frameSize;
}

void X11EventReader::geometryMayHaveChanged(xcb_window_t client) {
  const auto facts = refreshFacts(client);
  if (!facts) return;
  auto& watched = watched_[client];
  const auto frame = facts->outerFrame;
  const auto last = std::exchange(watched.lastFrame, frame);
  if (!last) return;
  const bool moved = last->x != frame.x || last->y != frame.y;
  const bool resized = last->width != frame.width || last->height != frame.height;
  if (!moved && !resized) return;
  registrations_->deliverGeometry(client, moved, resized);
  if (moved) registrations_->postWindowEvent({client, WindowEventKind::moved});
  if (resized) registrations_->postWindowEvent({client, WindowEventKind::resized});
}

void X11EventReader::hiddenMayHaveChanged(xcb_window_t client, const std::optional<X11WindowFacts>& facts) {
  if (!facts) return;  // refreshFacts has announced the change: the desktop reads the window afresh
  const bool hidden = isMinimizedWindow(connection_->atoms(), facts->states, facts->wmState);
  auto& watched = watched_[client];
  if (watched.hidden == hidden) return;
  watched.hidden = hidden;
  registrations_->postWindowEvent({client, hidden ? WindowEventKind::minimized : WindowEventKind::deminimized});
}

void X11EventReader::spaceMayHaveChanged(xcb_window_t client) {
  // A reading that failed is dropped, not kept: the desktop then reads the window afresh.
  auto reading = readWindowSpace(*connection_, client, deadline());
  spaceReadings_.setWindow(client, reading ? std::optional(std::move(*reading)) : std::nullopt);
  registrations_->postWindowChanged(client);
}

void X11EventReader::layoutMayHaveChanged() {
  auto layout = readMonitorLayout(*connection_, deadline());
  // The pointer's coordinates keep the last layout read; queries read afresh until a reading succeeds.
  if (layout) layout_ = *layout;
  std::lock_guard lock(mutex_);
  currentLayout_ = layout ? std::optional(std::move(*layout)) : std::nullopt;
}

void X11EventReader::desktopsMayHaveChanged() {
  auto count = readNumberOfDesktops(*connection_, deadline());
  spaceReadings_.setNumberOfDesktops(count ? *count : std::nullopt);
}

void X11EventReader::activeWindowMayHaveChanged(bool announce) {
  auto active = connection_->reply<xcb_get_property_reply_t>(
      requestProperty(connection_->raw(), connection_->root(), connection_->atoms().netActiveWindow, XCB_ATOM_WINDOW, 1),
      deadline());
  if (!active) return;
  const auto window = propertyValues(active->get(), XCB_ATOM_WINDOW).first().value_or(XCB_WINDOW_NONE);
  // No active window (the desktop was clicked, the last window closed): the last application stays
  // frontmost, as some application always is on the desktops the callers were written for.
  if (window == XCB_WINDOW_NONE) return;
  const auto pid = readClientProcessID(*connection_, window, deadline());
  if (!pid || !*pid) return;
  {
    std::lock_guard lock(mutex_);
    if (activeProcessID_ == **pid) return;
    activeProcessID_ = **pid;
  }
  if (announce) registrations_->postWorkspace({std::string(workspace_notification::didActivateApplication), **pid});
}

void X11EventReader::refreshOwners() {
  auto list = connection_->reply<xcb_get_property_reply_t>(
      requestProperty(connection_->raw(), connection_->root(), connection_->atoms().netClientList, XCB_ATOM_WINDOW,
                      4096),
      deadline());
  if (!list) return;
  // Only windows not seen before: the list changes with every window opened or closed.
  std::set<xcb_window_t> current;
  std::set<xcb_window_t> added;
  for (const auto window : propertyValues(list->get(), XCB_ATOM_WINDOW).values) {
    current.insert(window);
    if (knownClients_.contains(window)) continue;
    added.insert(window);
    const auto pid = readClientProcessID(*connection_, window, deadline());
    if (!pid || !*pid) continue;
    owners_.ofClient[window] = **pid;
    if (owners_.processes.contains(**pid)) continue;
    foundation::UniqueDescriptor descriptor(openProcessDescriptor(**pid));
    if (descriptor.isOpen()) owners_.processes.emplace(**pid, std::move(descriptor));
  }
  selectListedClients(added);
  knownClients_ = std::move(current);
}

void X11EventReader::pointerButton(std::uint32_t button, bool pressed) {
  PointerEventType type;
  if (button == 1) {
    type = pressed ? PointerEventType::leftMouseDown : PointerEventType::leftMouseUp;
  } else if (button == 3) {
    type = pressed ? PointerEventType::rightMouseDown : PointerEventType::rightMouseUp;
  } else {
    return;
  }
  auto pointer =
      connection_->reply<xcb_query_pointer_reply_t>(xcb_query_pointer(connection_->raw(), connection_->root()), deadline());
  if (!pointer) return;
  const DesktopPoint root{double((*pointer)->root_x), double((*pointer)->root_y)};
  // The server cannot tell which application a press went to: every press is global.
  registrations_->postPointer({type, layout_.toScreenCoordinates(root)}, false);
}

}  // namespace platform
