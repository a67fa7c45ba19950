#pragma once
// MacOSCompanionPanelChrome: everything a person sees of the companion panel, one GTK widget filling the
// panel. It draws the body (a rounded card holding the header row, a one-point divider, the content and
// an overlay over all of them) inside transparent shadow margins, the soft drop shadow in those margins
// (none beside the body's left edge, where the panel meets the target window), and a hairline border.
// In a full-screen tile the body fills the widget with square corners, without shadow or border. It
// follows the colour scheme of the theme on screen and the panel's appearance, and turns drags of the
// header row into the panel's drag interactions. Main thread only.
#include <functional>
#include <memory>

#include <cairo.h>
#include <gtk/gtk.h>

#include "app/companion/model/presentation/companion_panel_interaction.hpp"
#include "app/companion/panels/companion_panel/companion_hosting_widget.hpp"
#include "app/companion/panels/companion_panel/macos_companion_header_drag_tracker.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel_appearance.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel_visual_metrics.hpp"

namespace wayfern {

struct MacOSCompanionPanelChromeParts {
  GtkWidget* headerContent = nullptr;  // the header row's content, over the drag surface
  GtkWidget* content = nullptr;        // below the divider, filling the rest of the body
  GtkWidget* overlay = nullptr;        // over the whole body; may be none
};

class MacOSCompanionPanelChrome final : CompanionHostingWidgetDelegate {
 public:
  // `pointerLocation` gives the pointer now, bottom-left global; `attachmentFrame` the panel's
  // attachment frame, none without a panel window.
  MacOSCompanionPanelChrome(MacOSCompanionPanelChromeParts parts, std::shared_ptr<MacOSCompanionPanelAppearance> appearance,
                            std::function<void(const CompanionPanelInteraction&)> interactionHandler,
                            const MacOSCompanionPanelVisualMetrics& metrics,
                            std::function<AppKitGlobalPoint()> pointerLocation,
                            std::function<std::optional<AppKitGlobalRect>()> attachmentFrame);
  ~MacOSCompanionPanelChrome() override;
  MacOSCompanionPanelChrome(const MacOSCompanionPanelChrome&) = delete;
  MacOSCompanionPanelChrome& operator=(const MacOSCompanionPanelChrome&) = delete;

  // The widget to host; the host's parent owns it.
  GtkWidget* widget() const { return widget_; }
  // The header row, whose empty space starts a drag.
  GtkWidget* headerRow() const { return headerRow_; }
  // The header is leaving its window: a drag in progress ends.
  void headerLeftWindow() { tracker_.leftWindow(); }
  // The keyboard of the panel for the person's interaction with the companion: its content (the page and
  // its composer) takes it unless it is already there or in the overlay, at once or, while the page still
  // loads, once it shows (within 3 s, unless the keyboard moved meanwhile). The control the window gives
  // the keyboard when it first takes it, the header's first button, is none the person chose.
  void giveKeyboardToContent();
  // Fills what a person sees of the chrome at its present size, its body without the shadow, in the
  // chrome's own coordinates: the panel's shape where no compositing manager blends the margins.
  void fillOpaqueShape(cairo_t* cairo) const;

 private:
  class RecoveryMonitors;
  void allocate(int width, int height) override;
  void snapshot(GtkWidget* widget, GtkSnapshot* snapshot) override;
  bool contains(double x, double y) override;
  void installDragController();
  bool handleHeaderEvent(GdkEvent* event);
  void report(const CompanionPanelInteraction& interaction) const;
  bool pressTakenByHeaderContent(GdkEvent* event) const;
  bool keyboardAwaitsContent(GtkWindow* window) const;

  std::shared_ptr<MacOSCompanionPanelAppearance> appearance_;
  MacOSCompanionPanelAppearance::Token appearanceObservation_ = 0;
  std::function<void(const CompanionPanelInteraction&)> interactionHandler_;
  MacOSCompanionPanelVisualMetrics metrics_;
  std::function<std::optional<AppKitGlobalRect>()> attachmentFrame_;
  std::unique_ptr<RecoveryMonitors> monitors_;
  MacOSCompanionHeaderDragTracker tracker_;
  GtkWidget* widget_ = nullptr;
  GtkWidget* body_ = nullptr;
  GtkWidget* headerRow_ = nullptr;
  GtkWidget* content_ = nullptr;
  guint keyboardTick_ = 0;  // waiting for the content to take the keyboard
  gint64 keyboardDeadline_ = 0;
  GtkEventController* headerController_ = nullptr;
  unsigned long themeWatch_ = 0;
};

}  // namespace wayfern
