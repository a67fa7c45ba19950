#pragma once
// AtspiEventListener: the object and window events of every application on the accessibility bus,
// read on a thread of its own (its own GLib context), so that no other context has to run for them to
// arrive. The handler runs on that thread; it must not block. Stops and joins in its destructor.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/accessibility/atspi/atspi_bus.hpp"

namespace platform {

struct AtspiEvent {
  std::string peer;
  std::string path;
  // "org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window".
  std::string interface;
  // "StateChanged", "activate", ...
  std::string member;
  // "active", "defunct", "focused", "add"...
  std::string detail;
  std::int32_t detail1 = 0;
};

class AtspiEventListener {
 public:
  using Handler = std::function<void(const AtspiEvent&)>;
  AtspiEventListener(const AtspiBus& bus, Handler handler);
  ~AtspiEventListener();
  AtspiEventListener(const AtspiEventListener&) = delete;
  AtspiEventListener& operator=(const AtspiEventListener&) = delete;

  // Subscribes again on the bus's current connection, once the bus came back over a new one.
  void resubscribe();

 private:
  static void onSignal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                       const gchar* member, GVariant* parameters, gpointer self);
  static void onRegistryOwnerChanged(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                                     const gchar* member, GVariant* parameters, gpointer self);
  // Tells the registry which events this listener wants; it forgets them when it restarts.
  void registerListenedEvents() const;
  void subscribe();
  void unsubscribe();

  const AtspiBus& bus_;
  Handler handler_;
  GMainContext* context_;
  GMainLoop* loop_;
  std::vector<guint> subscriptions_;
  // The connection the subscriptions belong to (the bus's at the time), held.
  GDBusConnection* subscribedOn_ = nullptr;
  std::thread thread_;
};

}  // namespace platform
