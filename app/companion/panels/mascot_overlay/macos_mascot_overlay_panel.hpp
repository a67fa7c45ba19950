#pragma once
// MacOSMascotOverlayPanel: the window the mascot figure is drawn in, one of our own panels
// (owned_windows/owned_panel.hpp): never managed, framed, focused or activated, at the floating or
// the screen-saver level. A left button press on it reports `clicked`; a right one opens its one-item
// context menu, whose item reports `hideRequested`; the press then goes on to the content as usual.
// Main thread only.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "app/companion/mascot_target_resolution/mascot_overlay_presentation_failure.hpp"
#include "app/owned_windows/owned_panel.hpp"
#include "app/companion/panels/mascot_overlay/mascot_overlay_root_view.hpp"

namespace wayfern {

class MacOSMascotOverlayPanel {
 public:
  using InteractionHandler = std::function<void(MascotOverlayInteraction)>;
  using TitleProvider = std::function<std::string()>;

  // `rootView` fills the panel and is kept until the panel closes. Fails without an X11 display.
  static std::expected<std::unique_ptr<MacOSMascotOverlayPanel>, std::string> create(
      OwnedPanelLevel level, MascotOverlayRootView rootView, const AppKitGlobalRect& contentRect,
      std::function<double()> topLeftReferenceMaxY, OwnedWindowRegistry* registry);
  ~MacOSMascotOverlayPanel();
  MacOSMascotOverlayPanel(const MacOSMascotOverlayPanel&) = delete;
  MacOSMascotOverlayPanel& operator=(const MacOSMascotOverlayPanel&) = delete;

  OwnedPanel& window() { return *window_; }
  const OwnedPanel& window() const { return *window_; }

  InteractionHandler onInteraction;
  TitleProvider contextMenuTitleProvider;

  // The context menu's action.
  void requestHideMascot();
  // The context menu once it was opened (shown or not), else none.
  GtkPopover* contextMenu() const { return contextMenu_; }
  // Clears both handlers, then closes the window.
  void close();

 private:
  MacOSMascotOverlayPanel(std::unique_ptr<OwnedPanel> window, std::shared_ptr<void> rootViewOwner);
  void pressed(unsigned int button, double x, double y);
  void openContextMenu(double x, double y);
  void dropContextMenu();

  std::unique_ptr<OwnedPanel> window_;
  std::shared_ptr<void> rootViewOwner_;
  GtkPopover* contextMenu_ = nullptr;
};

}  // namespace wayfern
