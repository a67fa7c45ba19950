#include "app/companion/panels/companion_panel/companion_hosting_widget.hpp"

namespace wayfern {

struct CtCompanionHosting {
  GtkWidget parent;
  CompanionHostingWidgetDelegate* delegate;
};

struct CtCompanionHostingClass {
  GtkWidgetClass parent;
};

// GLib's type macro casts in C's way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(CtCompanionHosting, ct_companion_hosting, GTK_TYPE_WIDGET)
#pragma GCC diagnostic pop

namespace {

CompanionHostingWidgetDelegate* delegateOf(GtkWidget* widget) {
  return reinterpret_cast<CtCompanionHosting*>(widget)->delegate;
}

}  // namespace

static void ct_companion_hosting_dispose(GObject* object) {
  GtkWidget* widget = GTK_WIDGET(object);
  while (GtkWidget* child = gtk_widget_get_first_child(widget)) gtk_widget_unparent(child);
  G_OBJECT_CLASS(ct_companion_hosting_parent_class)->dispose(object);
}

static void ct_companion_hosting_measure(GtkWidget*, GtkOrientation, int, int* minimum, int* natural, int*, int*) {
  *minimum = 0;
  *natural = 0;
}

static void ct_companion_hosting_size_allocate(GtkWidget* widget, int width, int height, int) {
  if (auto* delegate = delegateOf(widget)) delegate->allocate(width, height);
}

static void ct_companion_hosting_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  if (auto* delegate = delegateOf(widget)) delegate->snapshot(widget, snapshot);
}

static gboolean ct_companion_hosting_contains(GtkWidget* widget, double x, double y) {
  auto* delegate = delegateOf(widget);
  return delegate != nullptr && delegate->contains(x, y);
}

static void ct_companion_hosting_class_init(CtCompanionHostingClass* hostingClass) {
  G_OBJECT_CLASS(hostingClass)->dispose = ct_companion_hosting_dispose;
  GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(hostingClass);
  widgetClass->measure = ct_companion_hosting_measure;
  widgetClass->size_allocate = ct_companion_hosting_size_allocate;
  widgetClass->snapshot = ct_companion_hosting_snapshot;
  widgetClass->contains = ct_companion_hosting_contains;
  // Only layout: what it hosts is read, not the host.
  gtk_widget_class_set_accessible_role(widgetClass, GTK_ACCESSIBLE_ROLE_GENERIC);
}

static void ct_companion_hosting_init(CtCompanionHosting* hosting) { hosting->delegate = nullptr; }

GtkWidget* makeCompanionHostingWidget(const char* cssName, CompanionHostingWidgetDelegate* delegate) {
  GtkWidget* widget = GTK_WIDGET(g_object_ref_sink(g_object_new(ct_companion_hosting_get_type(), "css-name", cssName, nullptr)));
  reinterpret_cast<CtCompanionHosting*>(widget)->delegate = delegate;
  return widget;
}

void clearCompanionHostingDelegate(GtkWidget* widget) { reinterpret_cast<CtCompanionHosting*>(widget)->delegate = nullptr; }

}  // namespace wayfern
