#include "platform/desktop/x11/login_session_notifications.hpp"

#include <gio/gio.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "foundation/concurrency/checked_condition_variable.hpp"
#include "platform/desktop/workspace_events.hpp"
#include "platform/system_log.hpp"

namespace platform {
namespace {

constexpr const char* kLoginManagerName = "org.freedesktop.login1";
constexpr const char* kLoginManagerPath = "/org/freedesktop/login1";
constexpr const char* kLoginManagerInterface = "org.freedesktop.login1.Manager";
constexpr const char* kLoginSessionInterface = "org.freedesktop.login1.Session";
constexpr const char* kScreenSaverName = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

enum class LoginSessionBus { system, session };

}  // namespace

struct LoginSessionNotifications::Private {
  struct BusListener {
    Private* owner = nullptr;
    LoginSessionBus bus = LoginSessionBus::system;
    std::string address;
    GDBusConnection* connection = nullptr;
    guint watchID = 0;
    std::vector<guint> subscriptions;
    // The unique name that owns the service's well-known name now; empty while nobody does.
    std::string serviceOwner;
    bool settled = false;

    const char* label() const { return bus == LoginSessionBus::system ? "system bus" : "session bus"; }
    const char* serviceName() const { return bus == LoginSessionBus::system ? kLoginManagerName : kScreenSaverName; }
  };

  Notify notify;
  std::optional<std::string> sessionPath;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GCancellable* cancellable = nullptr;
  std::array<BusListener, 2> listeners;
  mutable std::mutex mutex;
  mutable foundation::CheckedConditionVariable settledChanged;
  std::thread thread;

  ~Private() {
    g_object_unref(cancellable);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  void settle(BusListener& listener) {
    {
      std::lock_guard lock(mutex);
      listener.settled = true;
    }
    settledChanged.notify_all();
  }

  void giveUp(BusListener& listener, const std::string& why) {
    SystemLog::process().write(fmt::format(
        "Desktop: not listening to the {} ({}); wake, unlock and session changes announced there go unseen",
        listener.label(), why));
    settle(listener);
  }

  void run() {
    g_main_context_push_thread_default(context);
    for (auto& listener : listeners) {
      if (listener.address.empty()) {
        settle(listener);
        continue;
      }
      g_dbus_connection_new_for_address(
          listener.address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, cancellable, &Private::connected, &listener);
    }
    g_main_loop_run(loop);
    for (auto& listener : listeners) {
      if (listener.connection == nullptr) continue;
      for (const auto id : listener.subscriptions) g_dbus_connection_signal_unsubscribe(listener.connection, id);
      if (listener.watchID != 0) g_bus_unwatch_name(listener.watchID);
      g_dbus_connection_close(listener.connection, nullptr, nullptr, nullptr);
      g_object_unref(listener.connection);
      listener.connection = nullptr;
    }
    // Lets the close and the watches' last callbacks run before the context goes.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
  }

  static void connected(GObject*, GAsyncResult* result, gpointer data) {
    auto& listener = *static_cast<BusListener*>(data);
    GError* error = nullptr;
    auto* connection = g_dbus_connection_new_for_address_finish(result, &error);
    if (connection == nullptr) {
      const bool stopping = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
      const std::string why = error->message;
      g_error_free(error);
      if (!stopping) listener.owner->giveUp(listener, why);
      return;
    }
    listener.connection = connection;
    listener.owner->subscribe(listener);
    listener.watchID = g_bus_watch_name_on_connection(connection, listener.serviceName(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                      &Private::ownerAppeared, &Private::ownerVanished, &listener,
                                                      nullptr);
  }

  void subscribe(BusListener& listener) {
    auto add = [&](const char* interface, const char* member, const char* path, const char* arg0) {
      // Any sender: the owner of the service's name is checked on every signal.
      listener.subscriptions.push_back(g_dbus_connection_signal_subscribe(
          listener.connection, nullptr, interface, member, path, arg0, G_DBUS_SIGNAL_FLAGS_NONE, &Private::signalled,
          &listener, nullptr));
    };
    if (listener.bus == LoginSessionBus::session) {
      add(kScreenSaverInterface, "ActiveChanged", nullptr, nullptr);
      return;
    }
    add(kLoginManagerInterface, "PrepareForSleep", kLoginManagerPath, nullptr);
    if (sessionPath) {
      add(kLoginSessionInterface, "Unlock", sessionPath->c_str(), nullptr);
      add(kPropertiesInterface, "PropertiesChanged", sessionPath->c_str(), kLoginSessionInterface);
    }
  }

  static void ownerAppeared(GDBusConnection*, const gchar*, const gchar* nameOwner, gpointer data) {
    auto& listener = *static_cast<BusListener*>(data);
    listener.serviceOwner = nameOwner;
    listener.owner->settle(listener);
  }

  static void ownerVanished(GDBusConnection*, const gchar*, gpointer data) {
    auto& listener = *static_cast<BusListener*>(data);
    listener.serviceOwner.clear();
    listener.owner->settle(listener);
  }

  static void signalled(GDBusConnection*, const gchar* sender, const gchar*, const gchar* interface,
                        const gchar* member, GVariant* parameters, gpointer data) {
    auto& listener = *static_cast<BusListener*>(data);
    if (listener.serviceOwner.empty() || sender == nullptr || listener.serviceOwner != sender) return;
    const std::string_view signal = member;
    const std::string_view from = interface;
    auto& notify = listener.owner->notify;
    const bool oneBoolean = g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"));
    if (from == kLoginManagerInterface && signal == "PrepareForSleep" && oneBoolean) {
      gboolean sleeping = FALSE;
      g_variant_get(parameters, "(b)", &sleeping);
      if (!sleeping) notify(workspace_notification::didWake);
    } else if (from == kLoginSessionInterface && signal == "Unlock") {
      notify(workspace_notification::screenIsUnlocked);
    } else if (from == kPropertiesInterface && signal == "PropertiesChanged" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) {
      GVariant* changed = g_variant_get_child_value(parameters, 1);
      gboolean active = FALSE;
      if (g_variant_lookup(changed, "Active", "b", &active) && active) {
        notify(workspace_notification::sessionDidBecomeActive);
      }
      g_variant_unref(changed);
    } else if (from == kScreenSaverInterface && signal == "ActiveChanged" && oneBoolean) {
      gboolean screenSaverActive = FALSE;
      g_variant_get(parameters, "(b)", &screenSaverActive);
      if (!screenSaverActive) {
        notify(workspace_notification::screensDidWake);
        notify(workspace_notification::screenIsUnlocked);
      }
    }
  }
};

namespace {

// The address to listen on: the one given, or the bus's standard one; empty for none.
std::string loginSessionBusAddress(const std::optional<std::string>& given, GBusType type) {
  if (given) return *given;
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(type, nullptr, &error);
  if (address == nullptr) {
    SystemLog::process().write(fmt::format("Desktop: no {} address ({})",
                                           type == G_BUS_TYPE_SYSTEM ? "system bus" : "session bus", error->message));
    g_error_free(error);
    return {};
  }
  std::string found = address;
  g_free(address);
  return found;
}

}  // namespace

std::string loginSessionObjectPath(std::string_view sessionID) {
  std::string path = "/org/freedesktop/login1/session/";
  if (sessionID.empty()) return path + "_";
  for (std::size_t index = 0; index < sessionID.size(); ++index) {
    const auto byte = static_cast<unsigned char>(sessionID[index]);
    const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    const bool digit = byte >= '0' && byte <= '9';
    if (letter || (digit && index > 0)) {
      path.push_back(static_cast<char>(byte));
    } else {
      path += fmt::format("_{:02x}", byte);
    }
  }
  return path;
}

std::unique_ptr<LoginSessionNotifications> LoginSessionNotifications::start(LoginSessionNotificationsOptions options,
                                                                            Notify notify) {
  auto state = std::make_unique<Private>();
  state->notify = std::move(notify);
  state->sessionPath = options.loginSessionPath;
  if (!state->sessionPath) {
    if (const char* sessionID = std::getenv("XDG_SESSION_ID"); sessionID != nullptr && *sessionID != '\0') {
      state->sessionPath = loginSessionObjectPath(sessionID);
    }
  }
  state->listeners[0].bus = LoginSessionBus::system;
  state->listeners[0].address = loginSessionBusAddress(options.systemBusAddress, G_BUS_TYPE_SYSTEM);
  state->listeners[1].bus = LoginSessionBus::session;
  state->listeners[1].address = loginSessionBusAddress(options.sessionBusAddress, G_BUS_TYPE_SESSION);
  for (auto& listener : state->listeners) listener.owner = state.get();
  state->context = g_main_context_new();
  state->loop = g_main_loop_new(state->context, FALSE);
  state->cancellable = g_cancellable_new();
  auto* running = state.get();
  state->thread = std::thread([running] { running->run(); });
  return std::unique_ptr<LoginSessionNotifications>(new LoginSessionNotifications(std::move(state)));
}

LoginSessionNotifications::LoginSessionNotifications(std::unique_ptr<Private> state) : state_(std::move(state)) {}

LoginSessionNotifications::~LoginSessionNotifications() {
  g_cancellable_cancel(state_->cancellable);
  // Quits once the loop runs, also when it has not started yet.
  g_main_context_invoke(
      state_->context,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  state_->thread.join();
}

bool LoginSessionNotifications::waitUntilListening(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->settledChanged.wait_for(lock, timeout, [this] {
    for (const auto& listener : state_->listeners) {
      if (!listener.settled) return false;
    }
    return true;
  });
}

}  // namespace platform
