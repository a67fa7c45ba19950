#include "app/home_settings/permission_guide/panel/macos_permission_guide_presenter.hpp"

#include <gdk/x11/gdkx.h>
#include <X11/Xlib.h>

#include <cmath>
#include <utility>

namespace wayfern {

namespace {

// The X window of a realized panel; None on another backend.
Window panelWindow(GtkWindow* panel) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(panel));
  return surface && GDK_IS_X11_SURFACE(surface) ? gdk_x11_surface_get_xid(surface) : None;
}

Display* panelDisplay(GtkWindow* panel) {
  return gdk_x11_display_get_xdisplay(gtk_widget_get_display(GTK_WIDGET(panel)));
}

}  // namespace

MacOSPermissionGuidePresenter::MacOSPermissionGuidePresenter(SurfaceID surfaceID, GtkWidget* content,
                                                             std::shared_ptr<void> contentOwner,
                                                             std::function<double()> topLeftReferenceMaxY)
    : cursor_{surfaceID, std::nullopt},
      content_(GTK_WIDGET(g_object_ref_sink(content))),
      contentOwner_(std::move(contentOwner)),
      topLeftReferenceMaxY_(std::move(topLeftReferenceMaxY)) {}

MacOSPermissionGuidePresenter::~MacOSPermissionGuidePresenter() {
  closePanel();
  contentOwner_.reset();
  g_object_unref(content_);
}

std::expected<void, PermissionGuidePresentationFailure> MacOSPermissionGuidePresenter::applyDirective(
    const PermissionGuideSurfaceDirective& directive) {
  auto admitted = admitPermissionGuideDirective(cursor_, directive);
  if (!admitted) return std::unexpected(std::move(admitted).error());
  const bool visible = std::holds_alternative<SurfaceVisibility::visible>(directive.visibility.value);
  auto applied = visible ? show(directive) : hide(directive);
  if (applied) cursor_ = std::move(*admitted);
  return applied;
}

void MacOSPermissionGuidePresenter::makePanel() {
  GtkWidget* window = gtk_window_new();
  panel_ = GTK_WINDOW(window);
  gtk_window_set_decorated(panel_, FALSE);
  gtk_window_set_resizable(panel_, FALSE);
  gtk_window_set_title(panel_, "Corvane Talvo");
  // The frame is the directive's, whatever the content would ask: content taller than the panel (a
  // larger font) is clipped rather than growing the window past its place.
  GtkWidget* clip = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(clip), GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(clip), content_);
  gtk_window_set_child(panel_, clip);
  gtk_widget_realize(window);
  // Before the first map: the window manager never manages, frames or focuses it.
  if (const Window xid = panelWindow(panel_)) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(panelDisplay(panel_), xid, CWOverrideRedirect, &attributes);
  }
}

std::expected<void, PermissionGuidePresentationFailure> MacOSPermissionGuidePresenter::show(
    const PermissionGuideSurfaceDirective& directive) {
  using Failure = PermissionGuidePresentationFailure;
  if (!panel_) makePanel();
  const GeometryRect& frame = directive.layout.frame.rawValue;
  const int width = int(std::lround(frame.width));
  const int height = int(std::lround(frame.height));
  const int x = int(std::lround(frame.x));
  const int top = int(std::lround(topLeftReferenceMaxY_() - frame.y - frame.height));
  gtk_window_set_default_size(panel_, width, height);
  if (const Window xid = panelWindow(panel_)) {
    Display* display = panelDisplay(panel_);
    XMoveResizeWindow(display, xid, x, top, unsigned(width), unsigned(height));
    XRaiseWindow(display, xid);
    XFlush(display);
  }
  gtk_widget_set_visible(GTK_WIDGET(panel_), TRUE);
  if (!gtk_widget_get_visible(GTK_WIDGET(panel_))) {
    return std::unexpected(Failure::visibilityPostconditionMismatch{directive.commandID, true, false});
  }
  if (gtk_window_is_active(panel_)) return std::unexpected(Failure::panelBecameKeyOrMain{directive.commandID});
  return {};
}

std::expected<void, PermissionGuidePresentationFailure> MacOSPermissionGuidePresenter::hide(
    const PermissionGuideSurfaceDirective& directive) {
  using Failure = PermissionGuidePresentationFailure;
  if (!panel_) return std::unexpected(Failure::panelMissingForHide{directive.commandID});
  gtk_widget_set_visible(GTK_WIDGET(panel_), FALSE);
  return {};
}

void MacOSPermissionGuidePresenter::closePanel() {
  if (!panel_) return;
  // The content outlives the window: it is the presenter's until the presenter goes.
  auto* clip = GTK_SCROLLED_WINDOW(gtk_window_get_child(panel_));
  gtk_scrolled_window_set_child(clip, nullptr);
  gtk_window_destroy(std::exchange(panel_, nullptr));
}

}  // namespace wayfern
