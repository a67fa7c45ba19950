#pragma once
// X11FullscreenTileSpaces: the window server's tile interface emulated on an EWMH desktop, where no
// window shares a full-screen window's space. A window in _NET_WM_STATE_FULLSCREEN is in a full-screen
// space of its own, which is the monitor it covers; any other window is in the space of its desktop. A
// tile is our own record under such a space, with its name and owners; a panel entering it is put on the
// right strip of that monitor at the screen-saver level, above the full-screen window. The bridged
// operations act on the records at once. When the window leaves full screen (or goes), its space and its
// tiles go with it and each panel in one of them leaves full screen, posting its will-exit and did-exit
// notifications: noticed from the window's property changes, and again by any query of its tiles.
//
// Every question goes to the X server, under a bound of one second; a question it did not answer in
// time answers nothing. Main thread only; it reads its events from the GLib main context.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/fullscreen_tiles/fullscreen_tile_spaces.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"

namespace platform {
class XcbConnection;
}

namespace wayfern {

class MacOSCompanionPanel;
class FullscreenTilePanel;
class X11CompanionPanelTile;

// Full-screen spaces are the window's number with this bit; desktop spaces are the desktop's index plus 1.
inline constexpr std::uint64_t kX11FullscreenSpaceBit = std::uint64_t{1} << 32;

class X11FullscreenTileSpaces final : public FullscreenTileSpaces {
 public:
  // Over a connection of its own to the X server of `displayName`.
  static std::expected<std::unique_ptr<X11FullscreenTileSpaces>, std::string> open(const std::string& displayName);
  ~X11FullscreenTileSpaces() override;
  X11FullscreenTileSpaces(const X11FullscreenTileSpaces&) = delete;
  X11FullscreenTileSpaces& operator=(const X11FullscreenTileSpaces&) = delete;

  // The companion panel as the bridge drives it; it must outlive the result, which must outlive no space.
  std::unique_ptr<FullscreenTilePanel> tilePanelFor(MacOSCompanionPanel& panel);

  bool openFramework() override;
  bool resolves(MacOSFullscreenTileSymbol symbol) override;
  std::int32_t mainConnectionID() override;
  std::optional<std::vector<std::uint64_t>> copySpacesForWindows(std::int32_t connection, std::uint32_t mask,
                                                                std::span<const std::uint32_t> windows) override;
  std::int64_t spaceType(std::int32_t connection, std::uint64_t space) override;
  std::optional<std::string> copySpaceName(std::int32_t connection, std::uint64_t space) override;
  std::uint64_t createTile(std::int32_t connection, std::uint64_t parent, const FullscreenTileCreationOptions& options) override;
  std::optional<std::vector<std::uint64_t>> copyTileSpaces(std::int32_t connection, std::uint64_t parent) override;
  std::optional<std::vector<std::int32_t>> copySpaceOwners(std::int32_t connection, std::uint64_t tile) override;
  std::expected<std::shared_ptr<FullscreenTileOperationBridge>, FullscreenTileBridgedRefusal> makeOperationBridge() override;
  std::expected<std::shared_ptr<const FullscreenTileBridgedOperation>, FullscreenTileBridgedRefusal> makeOperation(
      const FullscreenTileBridgedOperation& operation) override;

 private:
  friend class X11CompanionPanelTile;
  class OperationBridge;
  struct Tile {
    std::uint64_t parent = 0;
    std::string name;
    std::vector<std::int32_t> owners;
    std::vector<X11CompanionPanelTile*> panels;
  };
  // What the server says of a window now; none when it does not know it or did not answer.
  struct WindowReading {
    bool fullscreen = false;
    std::optional<std::uint32_t> desktop;
    GeometryRect rootFrame;
  };

  explicit X11FullscreenTileSpaces(std::unique_ptr<platform::XcbConnection> connection);
  std::optional<WindowReading> readWindow(std::uint32_t window);
  // The space is still a full-screen one; otherwise it and its tiles end, as the system would end them.
  bool fullscreenSpaceHolds(std::uint64_t space);
  void endFullscreenSpace(std::uint64_t space);
  // Keeps the windows whose state the events since the last call may have changed, and looks at them
  // from the main context soon: a query's wait for its reply reads the events that came meanwhile, and
  // the socket then no longer tells of them.
  void collectEvents();
  void recheckChangedWindows();
  void perform(const FullscreenTileBridgedOperation& operation);
  // From a panel entering the tile of that name, now at `panelFrame`: where it goes, in the panel's
  // bottom-left points, as wide as it is now; none without such a tile or when the server did not answer.
  std::optional<AppKitGlobalRect> admit(const std::string& name, bool takeOwnership, X11CompanionPanelTile& panel,
                                        const AppKitGlobalRect& panelFrame);
  void forget(X11CompanionPanelTile& panel);

  std::unique_ptr<platform::XcbConnection> connection_;
  unsigned int eventWatch_ = 0;
  unsigned int recheck_ = 0;
  std::vector<std::uint32_t> changedWindows_;
  std::map<std::uint64_t, Tile> tiles_;
  std::vector<std::uint32_t> watchedWindows_;
  std::uint64_t lastTile_ = 0;
};

}  // namespace wayfern
