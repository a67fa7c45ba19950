#include "app/home/registration/macos_home_window_activator.hpp"

#include <gtk/gtk.h>

namespace wayfern {

namespace {

// Weak references that live as long as the process: a window that goes away reads back as null.
GWeakRef* processWeakReference() {
  auto* reference = new GWeakRef;
  g_weak_ref_init(reference, nullptr);
  return reference;
}

GWeakRef& registeredWindowReference() {
  static GWeakRef* reference = processWeakReference();
  return *reference;
}

GWeakRef& lastActivatedReference() {
  static GWeakRef* reference = processWeakReference();
  return *reference;
}

// The referenced window without keeping a reference of our own.
GtkWindow* windowOf(GWeakRef& reference) {
  gpointer object = g_weak_ref_get(&reference);
  if (!object) return nullptr;
  g_object_unref(object);
  return GTK_WINDOW(object);
}

}  // namespace

GtkWindow* MacOSHomeWindowActivator::registeredHomeWindow() { return windowOf(registeredWindowReference()); }

void MacOSHomeWindowActivator::setRegisteredHomeWindow(GtkWindow* window) {
  g_weak_ref_set(&registeredWindowReference(), window);
}

GtkWindow* MacOSHomeWindowActivator::lastActivatedWindow() { return windowOf(lastActivatedReference()); }

void MacOSHomeWindowActivator::activateHomeWindow(GtkWindow* window) {
  GtkWindow* target = window ? window : registeredHomeWindow();
  if (!target) return;
  g_weak_ref_set(&lastActivatedReference(), target);
  gtk_window_unminimize(target);
  gtk_window_present(target);
}

}  // namespace wayfern
