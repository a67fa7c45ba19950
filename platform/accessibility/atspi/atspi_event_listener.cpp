#include "platform/accessibility/atspi/atspi_event_listener.hpp"

#include <array>
#include <chrono>

namespace platform {

namespace {

constexpr std::array<const char*, 2> kAtspiEventInterfaces{"org.a11y.atspi.Event.Object",
                                                           "org.a11y.atspi.Event.Window"};
// Toolkits that send events only when someone listens learn it from the registry.
constexpr std::array<const char*, 4> kAtspiListenedEvents{"object:state-changed", "object:children-changed",
                                                          "object:property-change", "window"};
constexpr std::chrono::milliseconds kAtspiRegistrationTimeout{1000};
constexpr const char* kAtspiRegistry = "org.a11y.atspi.Registry";

}  // namespace

AtspiEventListener::AtspiEventListener(const AtspiBus& bus, Handler handler)
    : bus_(bus), handler_(std::move(handler)), context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  // Signals are dispatched on the context that is the thread default where they are subscribed.
  g_main_context_push_thread_default(context_);
  subscribe();
  g_main_context_pop_thread_default(context_);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  registerListenedEvents();
}

void AtspiEventListener::subscribe() {
  subscribedOn_ = G_DBUS_CONNECTION(g_object_ref(bus_.connection()));
  for (const char* interface : kAtspiEventInterfaces) {
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(subscribedOn_, nullptr, interface, nullptr, nullptr,
                                                                nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                                &AtspiEventListener::onSignal, this, nullptr));
  }
  // The bus starts the registry with the first application that embeds itself, which may come after
  // this listener: a registration sent before that reached no one, and GTK 3 programs would send none
  // of their events.
  subscriptions_.push_back(g_dbus_connection_signal_subscribe(
      subscribedOn_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
      kAtspiRegistry, G_DBUS_SIGNAL_FLAGS_NONE, &AtspiEventListener::onRegistryOwnerChanged, this, nullptr));
}

void AtspiEventListener::unsubscribe() {
  for (const auto subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(subscribedOn_, subscription);
  subscriptions_.clear();
  g_clear_object(&subscribedOn_);
}

void AtspiEventListener::resubscribe() {
  // On the listener's own thread, as every subscription change, so none races the final unsubscription.
  g_main_context_invoke(
      context_,
      +[](gpointer self) -> gboolean {
        auto* listener = static_cast<AtspiEventListener*>(self);
        listener->unsubscribe();
        listener->subscribe();
        listener->registerListenedEvents();
        return G_SOURCE_REMOVE;
      },
      this);
}

void AtspiEventListener::registerListenedEvents() const {
  for (const char* event : kAtspiListenedEvents) {
    // Best effort: a registry that does not answer leaves GTK 4, which always sends, unaffected.
    (void)bus_.call(kAtspiRegistry, "/org/a11y/atspi/registry", kAtspiRegistry, "RegisterEvent",
                    g_variant_new("(s@ass)", event, g_variant_new_strv(nullptr, 0), ""), nullptr,
                    kAtspiRegistrationTimeout);
  }
}

void AtspiEventListener::onRegistryOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                                GVariant* parameters, gpointer self) {
  const gchar* newOwner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &newOwner);
  if (newOwner != nullptr && *newOwner != '\0') static_cast<AtspiEventListener*>(self)->registerListenedEvents();
}

AtspiEventListener::~AtspiEventListener() {
  // Unsubscribe and quit from the loop's own context: after any resubscription queued there, and so a
  // quit that comes before the loop starts running is not lost.
  g_main_context_invoke(
      context_,
      +[](gpointer self) -> gboolean {
        auto* listener = static_cast<AtspiEventListener*>(self);
        listener->unsubscribe();
        g_main_loop_quit(listener->loop_);
        return G_SOURCE_REMOVE;
      },
      this);
  thread_.join();
  // Callbacks of the subscriptions may still sit in the context; running it once more drops them
  // with the subscriptions gone.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void AtspiEventListener::onSignal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                                  const gchar* member, GVariant* parameters, gpointer self) {
  auto* listener = static_cast<AtspiEventListener*>(self);
  AtspiEvent event{sender == nullptr ? "" : sender, path, interface, member, {}, 0};
  // Events start (detail, detail1, detail2, any data); what follows differs between AT-SPI versions, and
  // one bus may carry both: "(siiva{sv})" and the older "(siiv(so))".
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE) && g_variant_n_children(parameters) >= 2) {
    GVariant* detail = g_variant_get_child_value(parameters, 0);
    GVariant* detail1 = g_variant_get_child_value(parameters, 1);
    if (g_variant_is_of_type(detail, G_VARIANT_TYPE_STRING)) event.detail = g_variant_get_string(detail, nullptr);
    if (g_variant_is_of_type(detail1, G_VARIANT_TYPE_INT32)) event.detail1 = g_variant_get_int32(detail1);
    g_variant_unref(detail);
    g_variant_unref(detail1);
  }
  listener->handler_(event);
}

}  // namespace platform
