#include "app/conversation/desktop_services/composer_focus/desktop_composer_focus_events.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>

#include "app/conversation/desktop_services/composer_focus/x11_composer_focus_watch.hpp"

namespace wayfern {
namespace {

bool isControlKey(guint key) { return key == GDK_KEY_Control_L || key == GDK_KEY_Control_R; }

// Sees every event of its window before the widgets do, and lets it through.
gboolean observeWindowEvent(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
  auto* events = static_cast<DesktopComposerFocusEvents*>(data);
  using Kind = ConversationComposerFocusLocalEvent::Kind;
  const GdkEventType type = gdk_event_get_event_type(event);
  if (type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN) {
    events->dispatchLocal({Kind::pointerPressed, false});
  } else if (type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE) {
    const bool pressed = type == GDK_KEY_PRESS;
    if (gdk_key_event_is_modifier(event)) {
      // The state an event carries is the one before it.
      const bool down = isControlKey(gdk_key_event_get_keyval(event))
                            ? pressed
                            : (gdk_event_get_modifier_state(event) & GDK_CONTROL_MASK) != 0;
      events->dispatchLocal({Kind::modifiersChanged, down});
    } else if (pressed) {
      events->dispatchLocal({Kind::keyPressed, false});
    }
  }
  return FALSE;
}

}  // namespace

DesktopComposerFocusEvents::DesktopComposerFocusEvents() = default;

DesktopComposerFocusEvents::~DesktopComposerFocusEvents() { detachFromWindows(); }

bool DesktopComposerFocusEvents::isCommandDown() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* keyboard = display ? gdk_seat_get_keyboard(gdk_display_get_default_seat(display)) : nullptr;
  return keyboard != nullptr && (gdk_device_get_modifier_state(keyboard) & GDK_CONTROL_MASK) != 0;
}

std::int32_t DesktopComposerFocusEvents::ownProcessID() const { return static_cast<std::int32_t>(::getpid()); }

std::optional<ConversationComposerFocusEvents::Token> DesktopComposerFocusEvents::addLocalMonitor(
    std::function<void(const ConversationComposerFocusLocalEvent&)> handler) {
  if (gdk_display_get_default() == nullptr) return std::nullopt;
  if (local_.empty()) attachToWindows();
  const Token token = nextToken_++;
  local_.emplace(token, std::move(handler));
  return token;
}

std::optional<ConversationComposerFocusEvents::Token> DesktopComposerFocusEvents::addGlobalMonitor(
    std::function<void()> pointerPressedElsewhere) {
  if (!openWatch()) return std::nullopt;
  const Token token = nextToken_++;
  global_.emplace(token, std::move(pointerPressedElsewhere));
  return token;
}

ConversationComposerFocusEvents::Token DesktopComposerFocusEvents::observeActivations(
    std::function<void(std::optional<std::int32_t>)> handler) {
  openWatch();
  const Token token = nextToken_++;
  activations_.emplace(token, std::move(handler));
  return token;
}

void DesktopComposerFocusEvents::remove(Token token) {
  local_.erase(token);
  global_.erase(token);
  activations_.erase(token);
  if (local_.empty()) detachFromWindows();
}

void DesktopComposerFocusEvents::dispatchLocal(const ConversationComposerFocusLocalEvent& event) {
  // A handler may remove monitors, its own among them.
  const auto handlers = local_;
  for (const auto& [token, handler] : handlers) {
    if (local_.contains(token)) handler(event);
  }
}

bool DesktopComposerFocusEvents::openWatch() {
  if (watch_) return true;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return false;
  auto watch = X11ComposerFocusWatch::open(
      gdk_display_get_name(display),
      {[this] {
         const auto handlers = global_;
         for (const auto& [token, handler] : handlers) {
           if (global_.contains(token)) handler();
         }
       },
       [this](std::optional<std::int32_t> processID) {
         const auto handlers = activations_;
         for (const auto& [token, handler] : handlers) {
           if (activations_.contains(token)) handler(processID);
         }
       }});
  if (!watch) {
    g_warning("composer focus requests cannot watch the desktop: %s", watch.error().c_str());
    return false;
  }
  watch_ = std::move(*watch);
  return true;
}

void DesktopComposerFocusEvents::attachToWindows() {
  const auto attach = [this] {
    const guint count = g_list_model_get_n_items(toplevels_);
    for (guint index = 0; index < count; ++index) {
      auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels_, index));
      const bool attached = std::ranges::any_of(controllers_, [window](GtkEventController* controller) {
        return controller != nullptr && gtk_event_controller_get_widget(controller) == window;
      });
      if (!attached) {
        GtkEventController* controller = gtk_event_controller_legacy_new();
        gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
        g_signal_connect(controller, "event", G_CALLBACK(&observeWindowEvent), this);
        gtk_widget_add_controller(window, controller);
        controllers_.push_back(controller);
        g_object_add_weak_pointer(G_OBJECT(controller), reinterpret_cast<gpointer*>(&controllers_.back()));
      }
      g_object_unref(window);
    }
  };
  toplevels_ = gtk_window_get_toplevels();
  g_object_ref(toplevels_);
  attach();
  auto* attachNew = new std::function<void()>(attach);
  toplevelsChanged_ = g_signal_connect_data(
      toplevels_, "items-changed",
      G_CALLBACK(+[](GListModel*, guint, guint, guint, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
      attachNew, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags{});
}

void DesktopComposerFocusEvents::detachFromWindows() {
  if (toplevels_ != nullptr) {
    g_signal_handler_disconnect(toplevels_, toplevelsChanged_);
    g_object_unref(toplevels_);
    toplevels_ = nullptr;
  }
  for (auto& controller : controllers_) {
    if (controller == nullptr) continue;
    g_object_remove_weak_pointer(G_OBJECT(controller), reinterpret_cast<gpointer*>(&controller));
    gtk_widget_remove_controller(gtk_event_controller_get_widget(controller), controller);
  }
  controllers_.clear();
}

}  // namespace wayfern
