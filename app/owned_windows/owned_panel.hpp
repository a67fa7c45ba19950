#pragma once
// OwnedPanel: one of our own panels over other applications' windows on the X11 desktop. A GTK 4
// window made override-redirect before its first map, so the window manager never manages, frames or
// focuses it and it sits exactly where it is put: frames are bottom-left global points (one point is
// one pixel), flipped about the primary display's top into the X server's root coordinates. It is on
// every desktop and outside the window cycle, says it takes no input focus, sits at its level (directly
// above one window, or kept raised above every managed window, so also above a full-screen one), and
// takes the pointer or lets it through (an empty input shape). Without a compositing manager its bounding shape follows the alpha
// of what it draws, so its transparent parts show what is beneath rather than a square; with one it
// draws through an ARGB visual.
//
// Every change waits for the X server's matching ConfigureNotify, MapNotify or UnmapNotify, at most
// 250 ms, so `read()` afterwards tells what the server did. `read()` asks the server, never a copy of
// what was requested. A frame the server already reported for the panel is not sent again. Main thread only; the GTK default display must be an X11 one.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <xcb/xcb.h>

#include "app/owned_windows/alpha_shape.hpp"
#include "app/owned_windows/owned_panel_level.hpp"
#include "app/owned_windows/owned_panel_ordering_failure.hpp"
#include "app/owned_windows/owned_window_registry.hpp"
#include "app/owned_windows/root_pixel_frame.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

// How the panel stands on the desktop, as the X server has it.
struct OwnedPanelDesktopBehaviour {
  bool unmanaged = false;           // override-redirect: no window manager frames, moves or focuses it
  bool onEveryDesktop = false;      // _NET_WM_DESKTOP is 0xFFFFFFFF
  bool outsideWindowCycle = false;  // _NET_WM_STATE has _SKIP_TASKBAR and _SKIP_PAGER
  bool refusesInputFocus = false;   // WM_HINTS says input false
  friend bool operator==(const OwnedPanelDesktopBehaviour&, const OwnedPanelDesktopBehaviour&) = default;
};

struct OwnedPanelReading {
  std::optional<AppKitGlobalRect> frame;  // none once the window is gone from the server
  bool isVisible = false;                 // mapped (transparent still counts)
  std::int64_t level = 0;                 // see owned_panel_level.hpp
  bool ignoresMouseEvents = false;        // its input shape is empty
  OwnedPanelDesktopBehaviour behaviour;
  bool isAboveManagedWindows = false;  // no mapped managed window is stacked above it
  std::uint32_t windowBelow = 0;       // the root's child stacked directly beneath it, 0 at the bottom
  bool hasInputFocus = false;          // the X input focus is on it
  bool isActiveWindow = false;         // the root's _NET_ACTIVE_WINDOW names it
};

struct OwnedPanelOptions {
  OwnedPanelLevel level = OwnedPanelLevel::floating;
  AppKitGlobalRect frame;
  GtkWidget* content = nullptr;  // fills the panel; the panel's window owns it
  std::function<double()> topLeftReferenceMaxY;  // the primary display's maximum y, read at each placement
  OwnedWindowRegistry* registry = nullptr;       // the panel is in it while its window exists
  OwnedPanelKind kind = OwnedPanelKind::mascotOverlay;
  // Where no compositing manager runs, the pixels a person should see, for the window's bounding shape:
  // a new cairo image (A8 or ARGB32) of `width` by `height` pixels (the panel's points times `scale`),
  // which the panel destroys. What the content draws would not do: its soft shadows leave dark pixels
  // the server cannot blend. None: the whole rectangle shows.
  std::function<cairo_surface_t*(int width, int height, double scale)> opaquePixels;
};

class OwnedPanel {
 public:
  using PixelFrame = RootPixelFrame;
  static constexpr std::chrono::milliseconds kServerEventWait{250};

  // Made, placed and not yet mapped. Fails without a GTK display on X11 or a connection to its server.
  static std::expected<std::unique_ptr<OwnedPanel>, std::string> create(OwnedPanelOptions options);
  ~OwnedPanel();
  OwnedPanel(const OwnedPanel&) = delete;
  OwnedPanel& operator=(const OwnedPanel&) = delete;

  GtkWindow* window() const { return window_; }
  std::uint32_t windowID() const { return windowID_; }

  // Maps it if it is not mapped, and stacks it at its level: raised above the others, or directly above
  // its window at the normal level; never activates anything.
  void orderFront();
  // Takes the normal level directly above the window `target` of another application: restacked on the
  // window manager's frame of it, now and whenever that frame is restacked while the panel shows.
  // Returns once the server reported the new place or 250 ms passed; `read()` tells which.
  std::expected<void, OwnedPanelOrderingFailure> orderAbove(std::uint32_t target);
  void orderOut();
  void setFrame(const AppKitGlobalRect& frame);
  void setFrameOrigin(const AppKitGlobalPoint& origin);
  // Floating or screen saver; the normal level is taken with `orderAbove`, which names its window.
  void setLevel(OwnedPanelLevel level);
  void setIgnoresMouseEvents(bool ignores);
  // 0 draws nothing and leaves no shape without a compositing manager; 1 draws it fully.
  void setAlpha(double alpha);
  // Unmaps and destroys the window and takes it out of the registry; later calls do nothing.
  void close();
  bool isClosed() const { return window_ == nullptr; }

  OwnedPanelReading read() const;
  // How many requests the panel's own connection to the X server has sent, this count's no-op included.
  std::uint32_t requestsSent() const;
  // No compositing manager runs now: its transparent parts are cut away by its shape.
  bool isShapedToContent() const;
  // The frame the panel takes for `frame`: its edges on whole pixels of the X server.
  AppKitGlobalRect placedFrame(const AppKitGlobalRect& frame) const;
  // A point of the X server's root, such as the pointer's, in global coordinates.
  AppKitGlobalPoint globalPointOfRootPixel(int x, int y) const;

 private:
  struct Server;
  OwnedPanel(OwnedPanelOptions options, std::unique_ptr<Server> server);
  void placeAt(const PixelFrame& frame);
  RootPixelReference pixelReference() const;
  bool isOwn(std::uint32_t window) const;
  bool isAboveManagedWindows() const;
  void applyDesktopHints();
  void restack();
  void raiseToLevel();
  bool standsAtItsLevel() const;
  std::optional<std::uint32_t> lowestScreenSaverWindow() const;
  void keepStacked();
  // The root's child holding `window` (the window manager's frame of a managed one); none when the
  // server knows no such window.
  std::optional<std::uint32_t> topLevelOf(std::uint32_t window) const;
  std::uint32_t windowBelow() const;
  std::vector<std::uint32_t> rootChildren() const;
  void followContentShape();
  std::vector<ShapeRectangle> visibleShape() const;
  void followCompositingManager();
  void handleServerEvents();
  // Replies waited for keep the events read meanwhile off the socket, so its watch never hears of them:
  // they are handled from the main loop's next idle turn.
  void handleQueuedEventsSoon() const;
  // Keeps the frame the server reports for the panel; true for another window's map or restack.
  bool noteEvent(const xcb_generic_event_t& event);
  bool waitForOwnEvent(std::uint8_t type, const std::function<bool(const void* event)>& matches);

  std::unique_ptr<Server> server_;
  std::function<double()> topLeftReferenceMaxY_;
  OwnedWindowRegistry* registry_;
  OwnedPanelLevel level_;
  std::uint32_t target_ = 0;  // the window a normal panel stays directly above
  GtkWindow* window_ = nullptr;
  GtkWidget* content_ = nullptr;
  std::uint32_t windowID_ = 0;
  bool everMapped_ = false;
  double alpha_ = 1;
  std::function<cairo_surface_t*(int width, int height, double scale)> opaquePixels_;
  unsigned int serverWatch_ = 0;
  unsigned long paintHandler_ = 0;
  unsigned long computeSizeHandler_ = 0;
  GdkFrameClock* frameClock_ = nullptr;
};

}  // namespace wayfern
