#include "app/companion/panels/mascot_overlay/macos_mascot_overlay_panel.hpp"

#include <utility>

namespace wayfern {
namespace {

constexpr const char* kActionGroup = "mascot-overlay";
constexpr const char* kHideAction = "mascot-overlay.hide";
// The item's image: the desktop's icon for hiding (an eye struck through).
constexpr const char* kHideIcon = "view-conceal-symbolic";
// Without a compositing manager a popover's shadow and round corners would show black: a flat menu.
constexpr const char* kFlatMenuClass = "mascot-overlay-flat-menu";
constexpr const char* kFlatMenuStyle =
    "popover.mascot-overlay-flat-menu, popover.mascot-overlay-flat-menu > contents "
    "{ margin: 0; box-shadow: none; border-radius: 0; } "
    "popover.mascot-overlay-flat-menu > contents { border: 1px solid #9a9996; }";

void styleFlatMenus(GdkDisplay* display) {
  static GtkCssProvider* style = nullptr;
  if (style != nullptr) return;
  style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, kFlatMenuStyle, -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(style), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

std::expected<std::unique_ptr<MacOSMascotOverlayPanel>, std::string> MacOSMascotOverlayPanel::create(
    OwnedPanelLevel level, MascotOverlayRootView rootView, const AppKitGlobalRect& contentRect,
    std::function<double()> topLeftReferenceMaxY, OwnedWindowRegistry* registry) {
  auto window = OwnedPanel::create({level, contentRect, rootView.widget, std::move(topLeftReferenceMaxY), registry,
                                    OwnedPanelKind::mascotOverlay, std::move(rootView.opaquePixels)});
  if (!window) return std::unexpected(std::move(window).error());
  return std::unique_ptr<MacOSMascotOverlayPanel>(
      new MacOSMascotOverlayPanel(std::move(*window), std::move(rootView.owner)));
}

MacOSMascotOverlayPanel::MacOSMascotOverlayPanel(std::unique_ptr<OwnedPanel> window,
                                                 std::shared_ptr<void> rootViewOwner)
    : window_(std::move(window)), rootViewOwner_(std::move(rootViewOwner)) {
  GtkWidget* widget = GTK_WIDGET(window_->window());
  // Seen first, in the capture phase, and never claimed: the content still gets the press.
  GtkGesture* click = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
  g_signal_connect(click, "pressed", G_CALLBACK(+[](GtkGestureClick* gesture, int, double x, double y, gpointer self) {
                     static_cast<MacOSMascotOverlayPanel*>(self)->pressed(
                         gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture)), x, y);
                   }),
                   this);
  gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(click));

  GSimpleActionGroup* actions = g_simple_action_group_new();
  GSimpleAction* hide = g_simple_action_new("hide", nullptr);
  g_signal_connect(hide, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer self) {
                     static_cast<MacOSMascotOverlayPanel*>(self)->requestHideMascot();
                   }),
                   this);
  g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(hide));
  g_object_unref(hide);
  gtk_widget_insert_action_group(widget, kActionGroup, G_ACTION_GROUP(actions));
  g_object_unref(actions);
}

MacOSMascotOverlayPanel::~MacOSMascotOverlayPanel() { close(); }

void MacOSMascotOverlayPanel::pressed(unsigned int button, double x, double y) {
  if (button == GDK_BUTTON_PRIMARY) {
    if (onInteraction) onInteraction(MascotOverlayInteraction::clicked);
  } else if (button == GDK_BUTTON_SECONDARY) {
    openContextMenu(x, y);
  }
}

void MacOSMascotOverlayPanel::openContextMenu(double x, double y) {
  if (window_->isClosed() || gtk_window_get_child(window_->window()) == nullptr || !contextMenuTitleProvider) return;
  GMenu* menu = g_menu_new();
  GMenuItem* item = g_menu_item_new(contextMenuTitleProvider().c_str(), kHideAction);
  GIcon* icon = g_themed_icon_new(kHideIcon);
  g_menu_item_set_icon(item, icon);
  g_object_unref(icon);
  g_menu_append_item(menu, item);
  g_object_unref(item);
  // One popover for the panel's life, given the menu of this opening (its title may have changed).
  if (contextMenu_ == nullptr) {
    contextMenu_ = GTK_POPOVER(gtk_popover_menu_new_from_model(G_MENU_MODEL(menu)));
    gtk_widget_set_parent(GTK_WIDGET(contextMenu_), GTK_WIDGET(window_->window()));
    gtk_popover_set_has_arrow(contextMenu_, FALSE);
    if (window_->isShapedToContent()) {
      styleFlatMenus(gtk_widget_get_display(GTK_WIDGET(window_->window())));
      gtk_widget_add_css_class(GTK_WIDGET(contextMenu_), kFlatMenuClass);
    }
    gtk_widget_set_halign(GTK_WIDGET(contextMenu_), GTK_ALIGN_START);
  } else {
    gtk_popover_menu_set_menu_model(GTK_POPOVER_MENU(contextMenu_), G_MENU_MODEL(menu));
  }
  g_object_unref(menu);
  const GdkRectangle at{int(x), int(y), 1, 1};
  gtk_popover_set_pointing_to(contextMenu_, &at);
  gtk_popover_popup(contextMenu_);
}

void MacOSMascotOverlayPanel::dropContextMenu() {
  if (contextMenu_ == nullptr) return;
  gtk_widget_unparent(GTK_WIDGET(std::exchange(contextMenu_, nullptr)));
}

void MacOSMascotOverlayPanel::requestHideMascot() {
  if (onInteraction) onInteraction(MascotOverlayInteraction::hideRequested);
}

void MacOSMascotOverlayPanel::close() {
  onInteraction = nullptr;
  contextMenuTitleProvider = nullptr;
  if (!window_->isClosed()) dropContextMenu();
  window_->close();
  // After the window: the view's logic goes once nothing shows it.
  rootViewOwner_.reset();
}

}  // namespace wayfern
