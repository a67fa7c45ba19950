#include "app/companion/desktop/window_chrome/gtk_window_chrome_target.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "app/shared_ui/style/theme_style_sheet.hpp"

namespace wayfern {
namespace {

// Marks on the widgets the chrome made, so it knows them again.
constexpr const char* kOverlayMark = "toolbarless-chrome-overlay";
constexpr const char* kPlaceholderMark = "toolbarless-chrome-placeholder";
constexpr const char* kHeaderBarKey = "toolbarless-chrome-header-bar";
constexpr const char* kHeaderClass = "toolbarless-chrome";
constexpr const char* kTransparentClass = "toolbarless-transparent";
constexpr const char* kFlatClass = "flat";

// The same in both schemes: the header bar shows what lies beneath it.
std::string headerStyle(ColorScheme) {
  return "headerbar.toolbarless-chrome.toolbarless-transparent, "
         "headerbar.toolbarless-chrome.toolbarless-transparent:backdrop { background: none; } "
         "headerbar.toolbarless-chrome.flat, headerbar.toolbarless-chrome.flat:backdrop { box-shadow: none; border: none; }";
}

bool marked(GtkWidget* widget, const char* mark) {
  return widget != nullptr && g_object_get_data(G_OBJECT(widget), mark) != nullptr;
}

GtkWidget* markedWidget(GtkWidget* widget, const char* mark) {
  g_object_set_data(G_OBJECT(widget), mark, GINT_TO_POINTER(1));
  return widget;
}

// Only as wide as its buttons, at the side they are on: over the window's width (or at its natural width,
// which keeps room for a centred title) it took every click on the content's top edge, a header bar being
// a window handle, where the content has buttons of its own.
gboolean placeHeaderBarAtItsButtons(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* place, gpointer header) {
  if (child != header) return FALSE;
  int width = 0, height = 0;
  gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &width, nullptr, nullptr, nullptr);
  gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, width, nullptr, &height, nullptr, nullptr);
  const int overlayWidth = gtk_widget_get_width(GTK_WIDGET(overlay));
  width = std::min(width, overlayWidth);
  place->x = gtk_widget_get_direction(child) == GTK_TEXT_DIR_RTL ? 0 : overlayWidth - width;
  place->y = 0;
  place->width = width;
  place->height = height;
  return TRUE;
}

}  // namespace

GtkWidget* GtkWindowChromeTarget::headerBarOf(GtkWindow* window) {
  GtkWidget* child = gtk_window_get_child(window);
  return marked(child, kOverlayMark) ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(child), kHeaderBarKey)) : nullptr;
}

bool GtkWindowChromeTarget::hasFullSizeContent() const { return headerBarOf(window_) != nullptr; }

void GtkWindowChromeTarget::setFullSizeContent() {
  GtkWidget* content = gtk_window_get_child(window_);
  if (content != nullptr) g_object_ref(content);
  GtkWidget* overlay = markedWidget(static_cast<GtkWidget*>(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr)), kOverlayMark);
  GtkWidget* header = gtk_header_bar_new();
  installThemeStyleSheet(kHeaderClass, headerStyle);
  gtk_widget_add_css_class(header, kHeaderClass);
  gtk_widget_set_valign(header, GTK_ALIGN_START);
  g_signal_connect(overlay, "get-child-position", G_CALLBACK(placeHeaderBarAtItsButtons), header);
  gtk_header_bar_set_show_title_buttons(GTK_HEADER_BAR(header), TRUE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), header);
  g_object_set_data(G_OBJECT(overlay), kHeaderBarKey, header);
  gtk_window_set_child(window_, overlay);
  if (content != nullptr) {
    gtk_overlay_set_child(GTK_OVERLAY(overlay), content);
    g_object_unref(content);
  }
}

// Without a title bar widget the window manager draws one, with the title: the chrome's own is an empty,
// hidden one, which GTK shows as no title bar at all.
bool GtkWindowChromeTarget::isTitleHidden() const {
  GtkWidget* header = headerBarOf(window_);
  return gtk_window_get_titlebar(window_) != nullptr &&
         (header == nullptr || marked(gtk_header_bar_get_title_widget(GTK_HEADER_BAR(header)), kPlaceholderMark));
}

void GtkWindowChromeTarget::hideTitle() {
  if (gtk_window_get_titlebar(window_) == nullptr) {
    GtkWidget* placeholder = markedWidget(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0), kPlaceholderMark);
    gtk_widget_set_visible(placeholder, FALSE);
    gtk_window_set_titlebar(window_, placeholder);
  }
  if (GtkWidget* header = headerBarOf(window_)) {
    gtk_header_bar_set_title_widget(GTK_HEADER_BAR(header),
                                    markedWidget(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0), kPlaceholderMark));
  }
}

bool GtkWindowChromeTarget::isTitlebarTransparent() const {
  GtkWidget* header = headerBarOf(window_);
  return header != nullptr && gtk_widget_has_css_class(header, kTransparentClass);
}

void GtkWindowChromeTarget::makeTitlebarTransparent() {
  if (GtkWidget* header = headerBarOf(window_)) gtk_widget_add_css_class(header, kTransparentClass);
}

bool GtkWindowChromeTarget::hasTitlebarSeparator() const {
  GtkWidget* header = headerBarOf(window_);
  return header != nullptr && !gtk_widget_has_css_class(header, kFlatClass);
}

void GtkWindowChromeTarget::removeTitlebarSeparator() {
  if (GtkWidget* header = headerBarOf(window_)) gtk_widget_add_css_class(header, kFlatClass);
}

bool GtkWindowChromeTarget::hasToolbar() const {
  GtkWidget* titlebar = gtk_window_get_titlebar(window_);
  return titlebar != nullptr && !marked(titlebar, kPlaceholderMark) && gtk_widget_get_visible(titlebar);
}

// Hidden rather than replaced: GTK does not take a new title bar widget once the window is realized.
void GtkWindowChromeTarget::removeToolbar() { gtk_widget_set_visible(gtk_window_get_titlebar(window_), FALSE); }

bool GtkWindowChromeTarget::hasButton(WindowChromeButton button) const {
  switch (button) {
    case WindowChromeButton::close: return gtk_window_get_deletable(window_);
    case WindowChromeButton::minimize: return true;
    case WindowChromeButton::maximize: return gtk_window_get_resizable(window_);
  }
  return false;
}

void GtkWindowChromeTarget::showButton(WindowChromeButton) {
  GtkWidget* header = headerBarOf(window_);
  if (header == nullptr) return;
  // The layout names every button the window has, so showing one never hides another.
  std::string layout = ":";
  for (const auto& [button, name] : {std::pair{WindowChromeButton::minimize, "minimize"},
                                    std::pair{WindowChromeButton::maximize, "maximize"},
                                    std::pair{WindowChromeButton::close, "close"}}) {
    if (!hasButton(button)) continue;
    if (layout.size() > 1) layout += ",";
    layout += name;
  }
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), layout.c_str());
}

}  // namespace wayfern
