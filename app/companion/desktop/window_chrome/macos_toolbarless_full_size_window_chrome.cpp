#include "app/companion/desktop/window_chrome/macos_toolbarless_full_size_window_chrome.hpp"

#include <gtk/gtk.h>

#include <vector>

#include "app/companion/desktop/window_chrome/gtk_window_chrome_target.hpp"

namespace wayfern {
namespace {

// The window changes after which the chrome is applied again.
constexpr const char* kWindowUpdates[] = {"notify::titlebar", "notify::child", "notify::decorated",
                                          "notify::resizable", "notify::deletable"};

struct ChromeState {
  GtkWidget* view = nullptr;
  GtkWindow* window = nullptr;  // the window followed now, held weakly through its handlers
  std::vector<gulong> handlers;
  bool applying = false;

  void apply() {
    // Wrapping the content moves this view out of its window and back in: that second arrival applies nothing.
    if (window == nullptr || applying) return;
    applying = true;
    GtkWindowChromeTarget target(window);
    applyToolbarlessFullSizeChrome(target);
    applying = false;
  }
  void unsubscribe() {
    if (window != nullptr) {
      for (const gulong handler : handlers) g_signal_handler_disconnect(window, handler);
      g_object_weak_unref(G_OBJECT(window), windowGone, this);
    }
    handlers.clear();
    window = nullptr;
  }
  void subscribe(GtkWindow* to) {
    window = to;
    g_object_weak_ref(G_OBJECT(window), windowGone, this);
    for (const char* update : kWindowUpdates) {
      handlers.push_back(g_signal_connect(window, update, G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer self) {
                                            auto* state = static_cast<ChromeState*>(self);
                                            if (object == G_OBJECT(state->window)) state->apply();
                                          }),
                                          this));
    }
  }
  void rootChanged() {
    GtkRoot* root = gtk_widget_get_root(view);
    GtkWindow* now = root != nullptr && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
    if (now == window) return;
    unsubscribe();
    if (now == nullptr) return;
    subscribe(now);
    apply();
  }
  static void windowGone(gpointer self, GObject*) {
    auto* state = static_cast<ChromeState*>(self);
    state->handlers.clear();
    state->window = nullptr;
  }
};

}  // namespace

GtkWidget* MacOSToolbarlessFullSizeWindowChrome::makeView() {
  GtkWidget* view = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_can_target(view, FALSE);
  gtk_widget_set_can_focus(view, FALSE);
  auto* state = new ChromeState();
  state->view = view;
  g_object_set_data_full(G_OBJECT(view), "toolbarless-chrome-state", state, +[](gpointer data) {
    auto* self = static_cast<ChromeState*>(data);
    self->unsubscribe();
    delete self;
  });
  g_signal_connect(view, "notify::root", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                     static_cast<ChromeState*>(self)->rootChanged();
                   }),
                   state);
  return view;
}

GtkWidget* MacOSToolbarlessFullSizeWindowChrome::embed(GtkWidget* content) {
  GtkWidget* overlay = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  gtk_overlay_set_child(GTK_OVERLAY(overlay), content);
  GtkWidget* view = makeView();
  gtk_widget_set_halign(view, GTK_ALIGN_START);
  gtk_widget_set_valign(view, GTK_ALIGN_START);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), view);
  return overlay;
}

}  // namespace wayfern
