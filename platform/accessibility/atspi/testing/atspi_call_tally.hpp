#pragma once
// The method calls made to one application on the accessibility bus while a read runs, by method, as a
// monitor of the bus sees them ("interface.member", Get and GetAll with the interface they read). The
// tally ends at a call of its own that it sends the application after the read: the bus routes every
// call the read made before that one.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <expected>
#include <map>
#include <mutex>
#include <string>

namespace platform::testing {

using AtspiCallCounts = std::map<std::string, std::size_t>;

inline std::size_t totalCalls(const AtspiCallCounts& counts) {
  std::size_t total = 0;
  for (const auto& [method, calls] : counts) total += calls;
  return total;
}

inline std::string describeCalls(const AtspiCallCounts& counts) {
  std::string text;
  for (const auto& [method, calls] : counts) text += "  " + method + ": " + std::to_string(calls) + "\n";
  return text;
}

class AtspiCallTally {
 public:
  // The calls `read` makes to `peer` on the accessibility bus of the session at `sessionBusAddress`.
  template <class Read>
  static std::expected<AtspiCallCounts, std::string> of(const std::string& sessionBusAddress, const std::string& peer,
                                                        Read&& read) {
    AtspiCallTally tally(peer);
    if (auto started = tally.start(sessionBusAddress); !started) return std::unexpected(started.error());
    read();
    return tally.finish();
  }

  ~AtspiCallTally() {
    if (monitor_ != nullptr) {
      g_dbus_connection_remove_filter(monitor_, filter_);
      g_dbus_connection_close_sync(monitor_, nullptr, nullptr);
      g_object_unref(monitor_);
    }
    if (caller_ != nullptr) g_object_unref(caller_);
  }
  AtspiCallTally(const AtspiCallTally&) = delete;
  AtspiCallTally& operator=(const AtspiCallTally&) = delete;

 private:
  static constexpr const char* kEndPath = "/org/corvane/test/tally_end";

  explicit AtspiCallTally(std::string peer) : peer_(std::move(peer)) {}

  static GDBusConnection* connect(const std::string& address, GError** error) {
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error);
  }

  std::expected<void, std::string> start(const std::string& sessionBusAddress) {
    GError* error = nullptr;
    GDBusConnection* session = connect(sessionBusAddress, &error);
    if (session == nullptr) return failed("cannot reach the session bus", error);
    GVariant* reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                  nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                                  &error);
    g_object_unref(session);
    if (reply == nullptr) return failed("the session names no accessibility bus", error);
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    const std::string busAddress = address;
    g_variant_unref(reply);

    caller_ = connect(busAddress, &error);
    if (caller_ == nullptr) return failed("cannot reach the accessibility bus", error);
    monitor_ = connect(busAddress, &error);
    if (monitor_ == nullptr) return failed("cannot reach the accessibility bus", error);
    filter_ = g_dbus_connection_add_filter(monitor_, &AtspiCallTally::filter, this, nullptr);
    const std::string rule = "type='method_call',destination='" + peer_ + "'";
    const gchar* rules[] = {rule.c_str(), nullptr};
    reply = g_dbus_connection_call_sync(monitor_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus.Monitoring", "BecomeMonitor",
                                        g_variant_new("(^asu)", rules, 0U), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                                        nullptr, &error);
    if (reply == nullptr) return failed("the bus refused a monitor", error);
    g_variant_unref(reply);
    // The monitor is in place once it sees a call sent after it became one.
    if (!sendEndCall() || !waitForEnd()) return std::unexpected(std::string("the monitor never saw its own call"));
    std::lock_guard lock(mutex_);
    counts_.clear();
    return {};
  }

  std::expected<AtspiCallCounts, std::string> finish() {
    if (!sendEndCall() || !waitForEnd()) return std::unexpected(std::string("the monitor never saw the tally's last call"));
    std::lock_guard lock(mutex_);
    return counts_;
  }

  bool sendEndCall() {
    {
      std::lock_guard lock(mutex_);
      ended_ = false;
    }
    // Any answer will do, an error too: the call only marks where the read's calls end.
    GVariant* reply = g_dbus_connection_call_sync(caller_, peer_.c_str(), kEndPath, "org.freedesktop.DBus.Peer", "Ping",
                                                  nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    return true;
  }

  bool waitForEnd() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return ended_; });
  }

  static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    auto& tally = *static_cast<AtspiCallTally*>(data);
    // Replies to the monitor's own calls go on to their callers.
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
    {
      const char* path = g_dbus_message_get_path(message);
      const char* interface = g_dbus_message_get_interface(message);
      const char* member = g_dbus_message_get_member(message);
      std::lock_guard lock(tally.mutex_);
      if (path != nullptr && std::string(path) == kEndPath) {
        tally.ended_ = true;
        tally.changed_.notify_all();
      } else {
        std::string name = std::string(interface == nullptr ? "" : interface) + "." + (member == nullptr ? "" : member);
        GVariant* body = g_dbus_message_get_body(message);
        if (body != nullptr && member != nullptr && (std::string(member) == "Get" || std::string(member) == "GetAll") &&
            g_variant_n_children(body) > 0) {
          GVariant* read = g_variant_get_child_value(body, 0);
          if (g_variant_is_of_type(read, G_VARIANT_TYPE_STRING)) name += std::string("(") + g_variant_get_string(read, nullptr) + ")";
          g_variant_unref(read);
        }
        ++tally.counts_[name];
      }
    }
    // A monitor never answers what it sees.
    g_object_unref(message);
    return nullptr;
  }

  static std::expected<void, std::string> failed(const std::string& what, GError* error) {
    std::string text = what + ": " + (error != nullptr ? error->message : "no reason given");
    if (error != nullptr) g_error_free(error);
    return std::unexpected(text);
  }

  std::string peer_;
  GDBusConnection* caller_ = nullptr;
  GDBusConnection* monitor_ = nullptr;
  guint filter_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  AtspiCallCounts counts_;
};

}  // namespace platform::testing
