#include "app/companion/panels/mascot_hide_confirmation/macos_mascot_hide_confirmation_presenter.hpp"

// Before Xlib, whose macros would rename what it declares.
#include "app/home_settings/settings_adapters/wayfern_localized_view.hpp"

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <memory>

#include "platform/desktop/gtk/gtk_window_activation.hpp"

namespace wayfern {
namespace {

// One question: its window and the one answer, shared by both buttons, both keys and the close request.
struct Presentation {
  GtkWindow* window = nullptr;
  std::weak_ptr<GtkWindow*> presented;  // the presenter's slot; gone with the presenter
  MacOSMascotHideConfirmationPresenter::Answer answer;
  bool finished = false;
  bool confirmed = false;

  void finish(bool choice) {
    if (finished) return;
    finished = true;
    confirmed = choice;
    gtk_widget_set_visible(GTK_WIDGET(window), FALSE);
    gtk_window_set_child(window, nullptr);
    if (const auto slot = presented.lock(); slot && *slot == window) *slot = nullptr;
    // The window goes once none of its handlers runs any more; the answer comes after it left the screen.
    g_idle_add_once(+[](gpointer data) {
      std::unique_ptr<Presentation> self(static_cast<Presentation*>(data));
      gtk_window_destroy(self->window);
      if (self->answer) self->answer(self->confirmed);
    }, this);
  }
};

// In the middle of the monitor it opens on, then given the keyboard. GTK writes the window's size hints
// itself as it maps the window, so the position is asked for once the window manager has it.
void centreAndActivate(GtkWidget* widget, gpointer) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return;
  GdkDisplay* display = gdk_surface_get_display(surface);
  GdkMonitor* monitor = GDK_MONITOR(g_list_model_get_item(gdk_display_get_monitors(display), 0));
  if (monitor != nullptr) {
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    g_object_unref(monitor);
    XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface),
                area.x + (area.width - kMascotHideConfirmationWidth) / 2,
                area.y + (area.height - kMascotHideConfirmationHeight) / 2);
  }
  platform::requestWindowActivation(GTK_WINDOW(widget));
}

void addKey(GtkEventController* shortcuts, guint key, Presentation* presentation, bool confirmed) {
  auto* action = gtk_callback_action_new(
      confirmed ? +[](GtkWidget*, GVariant*, gpointer self) -> gboolean {
        static_cast<Presentation*>(self)->finish(true);
        return TRUE;
      }
                : +[](GtkWidget*, GVariant*, gpointer self) -> gboolean {
                    static_cast<Presentation*>(self)->finish(false);
                    return TRUE;
                  },
      presentation, nullptr);
  gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts),
                                       gtk_shortcut_new(gtk_keyval_trigger_new(key, GdkModifierType(0)), action));
}

}  // namespace

void MacOSMascotHideConfirmationPresenter::confirm(std::optional<WayfernGlobalShortcut> shortcut,
                                                   std::optional<std::string> mascotImageName,
                                                   WayfernLanguage language, Answer answer) {
  auto* presentation = new Presentation{};
  presentation->answer = std::move(answer);
  presentation->presented = presented_;
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  presentation->window = window;
  const MascotHideConfirmationTexts texts = mascotHideConfirmationTexts(shortcut, language);
  gtk_window_set_title(window, texts.title.c_str());
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_default_size(window, kMascotHideConfirmationWidth, kMascotHideConfirmationHeight);
  gtk_window_set_child(window, makeMascotHideConfirmationView(
                                   {std::move(mascotImageName), texts, [presentation] { presentation->finish(false); },
                                    [presentation] { presentation->finish(true); }},
                                   images_));
  // Laid out in the direction of the one language its texts are in.
  setLayoutDirectionOfTree(GTK_WIDGET(window), layoutDirectionOfLocale(localeIdentifier(texts.language)));
  // Before any widget: Return always hides and Escape always cancels, whichever button has the focus.
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  addKey(keys, GDK_KEY_Escape, presentation, false);
  addKey(keys, GDK_KEY_Return, presentation, true);
  addKey(keys, GDK_KEY_KP_Enter, presentation, true);
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
  g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                     static_cast<Presentation*>(self)->finish(false);
                     return TRUE;
                   }),
                   presentation);
  // Destroyed from outside (the application quitting): the caller still hears no, once.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<Presentation*>(data);
                     if (self->finished) return;
                     self->finished = true;
                     if (const auto slot = self->presented.lock(); slot && *slot == self->window) *slot = nullptr;
                     const auto caller = std::move(self->answer);
                     delete self;
                     if (caller) caller(false);
                   }),
                   presentation);
  g_signal_connect_after(window, "map", G_CALLBACK(centreAndActivate), nullptr);
  *presented_ = window;
  gtk_window_present(window);
}

}  // namespace wayfern
