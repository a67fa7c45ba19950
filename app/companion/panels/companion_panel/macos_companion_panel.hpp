#pragma once
// MacOSCompanionPanel: the window that shows one companion beside another application's window, one of
// our own panels (owned_windows/owned_panel.hpp): never managed, framed or activated by the window
// manager, never pushed back onto a display. Only its body takes the pointer: its shadow margins are
// outside its input region, so the X server gives a press there to the window beneath. A left press on
// the body gives the panel the keyboard (XSetInputFocus on its own window, so the target's application
// stays the active one) and reports `onInteraction`; the panel taking the keyboard any other way reports
// `onKeyActivation`. While any companion panel is ordered out or closed, none takes the keyboard.
// Desktop attachment and full-screen tile are its two modes. Main thread only.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/owned_windows/owned_panel.hpp"
#include "app/companion/panels/companion_panel/companion_display_viewport.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel_appearance.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel_chrome.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel_key_rules.hpp"

namespace wayfern {

struct MacOSCompanionPanelConfiguration {
  AppKitGlobalRect contentRect;
  CompanionPanelShadowInsets passthroughInsets;
  MacOSCompanionPanelChromeParts chrome;
  std::function<void(const CompanionPanelInteraction&)> chromeInteractionHandler;  // header drags
  const MacOSCompanionPanelVisualMetrics* metrics = &MacOSCompanionPanelVisualMetrics::standard();
  std::function<double()> topLeftReferenceMaxY;  // the primary display's maximum y
  OwnedWindowRegistry* registry = nullptr;
};

class MacOSCompanionPanel {
 public:
  // Made, placed and not yet shown. Fails without an X11 display.
  static std::expected<std::unique_ptr<MacOSCompanionPanel>, std::string> create(MacOSCompanionPanelConfiguration configuration);
  ~MacOSCompanionPanel();
  MacOSCompanionPanel(const MacOSCompanionPanel&) = delete;
  MacOSCompanionPanel& operator=(const MacOSCompanionPanel&) = delete;

  OwnedPanel& window() { return *window_; }
  const OwnedPanel& window() const { return *window_; }
  const std::shared_ptr<MacOSCompanionPanelAppearance>& shadowAppearanceState() const { return appearance_; }
  MacOSCompanionPanelKeyActivationGate& keyActivationGate() { return gate_; }
  MacOSCompanionPanelChrome& chrome() { return *chrome_; }
  // Expires when the panel is destroyed: for what may outlive it, such as a tile operation's wait.
  std::weak_ptr<MacOSCompanionPanel> lifetime() const { return lifetime_; }

  std::function<void()> onInteraction;    // a click made the panel key in desktop attachment
  std::function<void()> onKeyActivation;  // it became key some other way in desktop attachment

  const std::optional<CompanionDisplayViewport>& displayViewport() const { return displayViewport_; }
  // Places the content at its logical frame inside the window (the presenter sizes the window to the
  // part on the display) and takes the pointer over the body's visible part.
  void setDisplayViewport(std::optional<CompanionDisplayViewport> viewport);
  // The viewport's logical frame when one is set, else the window's frame.
  std::optional<AppKitGlobalRect> attachmentFrame() const;

  // The frame the window takes for `proposed`: unchanged, on or off a display.
  static AppKitGlobalRect constrainFrameRect(const AppKitGlobalRect& proposed) { return proposed; }
  void setFrame(const AppKitGlobalRect& frame);
  void orderFront();
  // Ordered out under the class-wide closing guard.
  void orderOut();
  // Clears both callbacks and the pass-through, then closes the window under the closing guard.
  void close();

  bool canBecomeKeyWindow() const { return companionPanelCanBecomeKey(); }
  bool canBecomeMainWindow() const { return companionPanelCanBecomeMain(appearance_->presentationMode()); }
  bool isKeyWindow() const;
  // Gives the panel the keyboard and returns once the X server reported it (at most 250 ms); false when
  // it may not become key, does not show, or the server did not report it.
  bool makeKey();

  void enterFullscreenTileMode();
  void restoreDesktopAttachmentMode();
  // Sets the input region from the mode, the viewport and the window's frame.
  void updatePassthrough();

 private:
  class Viewport;
  struct FocusWatch;
  MacOSCompanionPanel(std::unique_ptr<OwnedPanel> window, std::unique_ptr<Viewport> viewport,
                      std::shared_ptr<MacOSCompanionPanelAppearance> appearance, CompanionPanelShadowInsets insets);
  void pressed();
  void becameKey();
  void handleFocusEvents();
  bool waitForFocusIn();
  AppKitGlobalPoint pointerLocation() const;

  std::unique_ptr<OwnedPanel> window_;
  std::unique_ptr<Viewport> viewport_;
  std::unique_ptr<MacOSCompanionPanelChrome> chrome_;
  std::shared_ptr<MacOSCompanionPanelAppearance> appearance_;
  CompanionPanelShadowInsets insets_;
  std::optional<CompanionDisplayViewport> displayViewport_;
  AppKitGlobalRect frame_;  // as last placed
  // The input region last sent, top-left in the window (none: nothing takes the pointer).
  std::optional<std::optional<GeometryRect>> inputRegion_;
  MacOSCompanionPanelKeyActivationGate gate_;
  std::unique_ptr<FocusWatch> focus_;
  // Owns nothing: the panel's owner destroys it, and the weak pointers given out expire with it.
  std::shared_ptr<MacOSCompanionPanel> lifetime_{this, [](MacOSCompanionPanel*) {}};
};

}  // namespace wayfern
