#include "app/shared_ui/web_view_typing/keys_before_presses.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <deque>
#include <string>

#include "app/shared_ui/web_view_typing/keys_before_presses_script.hpp"

namespace wayfern {
namespace {

// Apart from the page's own scripts, which neither see nor replace its function.
constexpr const char* kScriptWorld = "corvane-talvo-keys-before-presses";

// A key the page did not take (typed where nothing takes keys) WebKit hands back to the view, the same event
// again: the events counted last are held, so that none counts twice.
constexpr std::size_t kCountedEventsKept = 64;

struct KeyCount {
  unsigned keys = 0;  // given to the view since its document was committed
  std::deque<GdkEvent*> counted;  // a reference each
  KeyCount() = default;
  KeyCount(const KeyCount&) = delete;
  KeyCount& operator=(const KeyCount&) = delete;
  ~KeyCount() {
    for (GdkEvent* event : counted) gdk_event_unref(event);
  }
};

// Modifier keys are not counted: WebKit does not hand the page every press of one (a Shift pressed again
// while it is down, say), and they type nothing.
gboolean keyPressed(GtkEventControllerKey* controller, guint, guint, GdkModifierType, gpointer data) {
  auto& count = *static_cast<KeyCount*>(data);
  GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
  if (event == nullptr || gdk_key_event_is_modifier(event)) return GDK_EVENT_PROPAGATE;
  if (std::ranges::find(count.counted, event) != count.counted.end()) return GDK_EVENT_PROPAGATE;
  ++count.keys;
  count.counted.push_back(gdk_event_ref(event));
  if (count.counted.size() > kCountedEventsKept) {
    gdk_event_unref(count.counted.front());
    count.counted.pop_front();
  }
  return GDK_EVENT_PROPAGATE;
}

// Ahead of the view's own handling of the press, so the count reaches the page before the press does.
gboolean viewEvent(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer data) {
  const GdkEventType type = gdk_event_get_event_type(event);
  if (type != GDK_BUTTON_PRESS && type != GDK_TOUCH_BEGIN) return GDK_EVENT_PROPAGATE;
  auto* view = WEBKIT_WEB_VIEW(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)));
  const std::string call = "globalThis.keysBeforePress?.(" + std::to_string(static_cast<KeyCount*>(data)->keys) + ")";
  webkit_web_view_evaluate_javascript(view, call.c_str(), -1, kScriptWorld, nullptr, nullptr, nullptr, nullptr);
  return GDK_EVENT_PROPAGATE;
}

// A new document counts its keys from none.
void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<KeyCount*>(data)->keys = 0;
}

}  // namespace

void keepKeysBeforePresses(WebKitWebView* view) {
  auto* count = new KeyCount;
  g_object_set_data_full(G_OBJECT(view), "corvane-talvo-key-count", count,
                         +[](gpointer data) { delete static_cast<KeyCount*>(data); });

  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), count);
  gtk_widget_add_controller(GTK_WIDGET(view), keys);

  GtkEventController* presses = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(presses, GTK_PHASE_CAPTURE);
  g_signal_connect(presses, "event", G_CALLBACK(viewEvent), count);
  gtk_widget_add_controller(GTK_WIDGET(view), presses);

  g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), count);

  const std::string source(keysBeforePressesScript());
  WebKitUserScript* script = webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld,
                                                              nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  webkit_user_script_unref(script);
}

}  // namespace wayfern
