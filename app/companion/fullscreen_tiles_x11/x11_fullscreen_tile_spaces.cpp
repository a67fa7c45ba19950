#include "app/companion/fullscreen_tiles_x11/x11_fullscreen_tile_spaces.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include <glib-unix.h>
#include <unistd.h>

#include "app/companion/fullscreen_tiles_x11/fullscreen_tile_strip.hpp"
#include "app/companion/fullscreen_tiles_x11/x11_companion_panel_tile.hpp"
#include "platform/desktop/x11/x11_monitors.hpp"
#include "platform/desktop/x11/x11_space_readings.hpp"
#include "platform/desktop/x11/x11_window_facts.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

constexpr std::chrono::seconds kServerAnswerBound{1};
constexpr std::uint32_t kEveryDesktop = 0xFFFFFFFF;

platform::X11Deadline answerDeadline() { return std::chrono::steady_clock::now() + kServerAnswerBound; }

bool isFullscreenSpace(std::uint64_t space) { return (space & kX11FullscreenSpaceBit) != 0 && std::uint32_t(space) != 0; }
std::uint32_t windowOfSpace(std::uint64_t space) { return std::uint32_t(space); }

template <class List, class Item>
bool holds(const List& list, const Item& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

class X11FullscreenTileSpaces::OperationBridge final : public FullscreenTileOperationBridge {
 public:
  explicit OperationBridge(X11FullscreenTileSpaces& spaces) : spaces_(&spaces) {}
  bool acceptsOperations() const override { return true; }
  void performAsynchronously(std::shared_ptr<const FullscreenTileBridgedOperation> operation) override {
    spaces_->perform(*operation);
  }

 private:
  X11FullscreenTileSpaces* spaces_;
};

std::expected<std::unique_ptr<X11FullscreenTileSpaces>, std::string> X11FullscreenTileSpaces::open(
    const std::string& displayName) {
  auto connection = platform::XcbConnection::open(displayName);
  if (!connection) return std::unexpected("cannot connect to the X server for full-screen tiles: " + connection.error().describe());
  std::unique_ptr<X11FullscreenTileSpaces> spaces(new X11FullscreenTileSpaces(std::move(*connection)));
  spaces->eventWatch_ = g_unix_fd_add(
      spaces->connection_->descriptor(), G_IO_IN,
      +[](int, GIOCondition, gpointer owner) -> gboolean {
        auto* self = static_cast<X11FullscreenTileSpaces*>(owner);
        self->connection_->readAvailable();
        self->collectEvents();
        return G_SOURCE_CONTINUE;
      },
      spaces.get());
  return spaces;
}

X11FullscreenTileSpaces::X11FullscreenTileSpaces(std::unique_ptr<platform::XcbConnection> connection)
    : connection_(std::move(connection)) {}

X11FullscreenTileSpaces::~X11FullscreenTileSpaces() {
  if (eventWatch_ != 0) g_source_remove(eventWatch_);
  if (recheck_ != 0) g_source_remove(recheck_);
}

std::unique_ptr<FullscreenTilePanel> X11FullscreenTileSpaces::tilePanelFor(MacOSCompanionPanel& panel) {
  return std::make_unique<X11CompanionPanelTile>(panel, *this);
}

bool X11FullscreenTileSpaces::openFramework() { return !connection_->lost(); }

bool X11FullscreenTileSpaces::resolves(MacOSFullscreenTileSymbol) { return !connection_->lost(); }

// One connection: ours to the X server.
std::int32_t X11FullscreenTileSpaces::mainConnectionID() { return connection_->lost() ? 0 : 1; }

std::optional<X11FullscreenTileSpaces::WindowReading> X11FullscreenTileSpaces::readWindow(std::uint32_t window) {
  const auto deadline = answerDeadline();
  const auto space = platform::readWindowSpace(*connection_, window, deadline);
  if (!space) return std::nullopt;
  const std::array windows{xcb_window_t{window}};
  const auto facts = platform::readWindowFacts(*connection_, windows, deadline);
  if (!facts || facts->empty()) return std::nullopt;
  collectEvents();
  const platform::DesktopRect& frame = facts->front().outerFrame;
  return WindowReading{space->fullscreen, space->desktop.first(), {frame.x, frame.y, frame.width, frame.height}};
}

std::optional<std::vector<std::uint64_t>> X11FullscreenTileSpaces::copySpacesForWindows(
    std::int32_t, std::uint32_t mask, std::span<const std::uint32_t> windows) {
  if (mask != kAllSpacesMask) return std::nullopt;
  std::vector<std::uint64_t> spaces;
  for (const std::uint32_t window : windows) {
    const auto reading = readWindow(window);
    if (!reading) return std::nullopt;
    if (reading->fullscreen) {
      spaces.push_back(kX11FullscreenSpaceBit | window);
      if (!holds(watchedWindows_, window)) {
        // Its state changes and its end tell when the system takes it out of full screen.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_->raw(), window, XCB_CW_EVENT_MASK, &events);
        connection_->flush();
        watchedWindows_.push_back(window);
      }
    } else {
      spaces.push_back(std::uint64_t{reading->desktop.value_or(kEveryDesktop)} + 1);
    }
  }
  return spaces;
}

std::int64_t X11FullscreenTileSpaces::spaceType(std::int32_t, std::uint64_t space) {
  return isFullscreenSpace(space) ? kFullscreenSpaceType : 0;
}

std::optional<std::string> X11FullscreenTileSpaces::copySpaceName(std::int32_t, std::uint64_t space) {
  const auto found = tiles_.find(space);
  if (found == tiles_.end()) return std::nullopt;
  return found->second.name;
}

std::uint64_t X11FullscreenTileSpaces::createTile(std::int32_t, std::uint64_t parent, const FullscreenTileCreationOptions&) {
  if (!isFullscreenSpace(parent) || !fullscreenSpaceHolds(parent)) return 0;
  const std::uint64_t id = ++lastTile_;
  Tile& tile = tiles_[id];
  tile.parent = parent;
  tile.name = "tile-" + std::to_string(windowOfSpace(parent)) + "-" + std::to_string(id);
  return id;
}

std::optional<std::vector<std::uint64_t>> X11FullscreenTileSpaces::copyTileSpaces(std::int32_t, std::uint64_t parent) {
  if (!isFullscreenSpace(parent) || !fullscreenSpaceHolds(parent)) return std::nullopt;
  std::vector<std::uint64_t> listed;
  for (const auto& [id, tile] : tiles_) {
    if (tile.parent == parent) listed.push_back(id);
  }
  return listed;
}

std::optional<std::vector<std::int32_t>> X11FullscreenTileSpaces::copySpaceOwners(std::int32_t, std::uint64_t tile) {
  const auto found = tiles_.find(tile);
  if (found == tiles_.end()) return std::nullopt;
  return found->second.owners;
}

std::expected<std::shared_ptr<FullscreenTileOperationBridge>, FullscreenTileBridgedRefusal>
X11FullscreenTileSpaces::makeOperationBridge() {
  return std::make_shared<OperationBridge>(*this);
}

std::expected<std::shared_ptr<const FullscreenTileBridgedOperation>, FullscreenTileBridgedRefusal>
X11FullscreenTileSpaces::makeOperation(const FullscreenTileBridgedOperation& operation) {
  return std::make_shared<const FullscreenTileBridgedOperation>(operation);
}

bool X11FullscreenTileSpaces::fullscreenSpaceHolds(std::uint64_t space) {
  const auto reading = readWindow(windowOfSpace(space));
  if (reading && reading->fullscreen) return true;
  endFullscreenSpace(space);
  return false;
}

void X11FullscreenTileSpaces::endFullscreenSpace(std::uint64_t space) {
  std::vector<X11CompanionPanelTile*> leaving;
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (it->second.parent != space) {
      ++it;
      continue;
    }
    leaving.insert(leaving.end(), it->second.panels.begin(), it->second.panels.end());
    it = tiles_.erase(it);
  }
  std::erase(watchedWindows_, windowOfSpace(space));
  for (X11CompanionPanelTile* panel : leaving) panel->leaveFullScreenForSystemExit();
}

void X11FullscreenTileSpaces::collectEvents() {
  while (auto event = connection_->nextEvent()) {
    const std::uint8_t type = event->response_type & 0x7F;
    std::uint32_t window = 0;
    if (type == XCB_PROPERTY_NOTIFY) {
      const auto& notice = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
      if (notice.atom == connection_->atoms().netWmState) window = notice.window;
    } else if (type == XCB_DESTROY_NOTIFY) {
      window = reinterpret_cast<const xcb_destroy_notify_event_t&>(*event).window;
    } else if (type == XCB_UNMAP_NOTIFY) {
      window = reinterpret_cast<const xcb_unmap_notify_event_t&>(*event).window;
    }
    if (window != 0 && holds(watchedWindows_, window) && !holds(changedWindows_, window)) changedWindows_.push_back(window);
  }
  if (changedWindows_.empty() || recheck_ != 0) return;
  recheck_ = g_idle_add(
      +[](gpointer owner) -> gboolean {
        auto* self = static_cast<X11FullscreenTileSpaces*>(owner);
        self->recheck_ = 0;
        self->recheckChangedWindows();
        return G_SOURCE_REMOVE;
      },
      this);
}

void X11FullscreenTileSpaces::recheckChangedWindows() {
  const std::vector<std::uint32_t> changed = std::exchange(changedWindows_, {});
  for (const std::uint32_t window : changed) {
    if (holds(watchedWindows_, window)) fullscreenSpaceHolds(kX11FullscreenSpaceBit | window);
  }
}

void X11FullscreenTileSpaces::perform(const FullscreenTileBridgedOperation& operation) {
  const auto found = tiles_.find(operation.tileID);
  if (found == tiles_.end()) return;
  if (operation.kind == MacOSFullscreenTileOperation::removeOwner) {
    std::erase(found->second.owners, operation.owner);
  } else {
    tiles_.erase(found);
  }
}

std::optional<AppKitGlobalRect> X11FullscreenTileSpaces::admit(const std::string& name, bool takeOwnership,
                                                               X11CompanionPanelTile& panel,
                                                               const AppKitGlobalRect& panelFrame) {
  const auto found = std::ranges::find_if(tiles_, [&](const auto& entry) { return entry.second.name == name; });
  if (found == tiles_.end()) return std::nullopt;
  Tile& tile = found->second;
  const auto target = readWindow(windowOfSpace(tile.parent));
  const auto panelRoot = readWindow(std::uint32_t(panel.windowNumber()));
  const auto layout = platform::readMonitorLayout(*connection_, answerDeadline());
  if (!target || !panelRoot || !layout) return std::nullopt;
  const GeometryRect& frame = target->rootFrame;
  const platform::X11Monitor* monitor = layout->monitorShowing({frame.x, frame.y, frame.width, frame.height});
  const GeometryRect area = monitor != nullptr ? GeometryRect{monitor->rootFrame.x, monitor->rootFrame.y,
                                                              monitor->rootFrame.width, monitor->rootFrame.height}
                                               : frame;
  if (takeOwnership && !holds(tile.owners, std::int32_t(getpid()))) tile.owners.push_back(getpid());
  if (!holds(tile.panels, &panel)) tile.panels.push_back(&panel);
  return fullscreenTileStrip(area, panelFrame.rawValue.width, panelRoot->rootFrame, panelFrame);
}

void X11FullscreenTileSpaces::forget(X11CompanionPanelTile& panel) {
  for (auto& [id, tile] : tiles_) std::erase(tile.panels, &panel);
}

}  // namespace wayfern
