#include "app/conversation/desktop_services/reveal/freedesktop_file_manager.hpp"

#include <gio/gio.h>

#include <memory>

#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {
namespace {

struct VariantRelease {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using OwnedVariant = std::unique_ptr<GVariant, VariantRelease>;

// The method's reply, or nothing when the call failed (no owner, an error answer, the time-out).
boost::asio::awaitable<OwnedVariant> callMethod(GDBusConnection* bus, const char* name, const char* path,
                                                const char* interface, const char* method, GVariant* parameters,
                                                const char* replyType, GDBusCallFlags flags) {
  auto reply = std::make_shared<foundation::OneShot<OwnedVariant>>();
  g_dbus_connection_call(
      bus, name, path, interface, method, parameters, G_VARIANT_TYPE(replyType), flags,
      static_cast<gint>(FreedesktopFileManager::kCallTimeout.count()), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<foundation::OneShot<OwnedVariant>>> held(
            static_cast<std::shared_ptr<foundation::OneShot<OwnedVariant>>*>(data));
        GError* error = nullptr;
        GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        // The caller only needs to know that no answer came; the bus's reason changes nothing it does.
        g_clear_error(&error);
        (*held)->resume(OwnedVariant(value));
      },
      new std::shared_ptr<foundation::OneShot<OwnedVariant>>(reply));
  co_return co_await reply->wait();
}

}  // namespace

FreedesktopFileManager::FreedesktopFileManager(GDBusConnection* bus)
    : bus_(static_cast<GDBusConnection*>(g_object_ref(bus))) {}

FreedesktopFileManager::~FreedesktopFileManager() { g_object_unref(bus_); }

boost::asio::awaitable<bool> FreedesktopFileManager::showItems(const std::filesystem::path& file) {
  GFile* location = g_file_new_for_path(file.c_str());
  char* uri = g_file_get_uri(location);
  g_object_unref(location);
  const char* uris[] = {uri, nullptr};
  GVariant* parameters = g_variant_new("(^ass)", uris, "");
  g_free(uri);
  const auto reply = co_await callMethod(bus_, kBusName, "/org/freedesktop/FileManager1", kBusName, "ShowItems",
                                         parameters, "()", G_DBUS_CALL_FLAGS_NONE);
  co_return reply != nullptr;
}

boost::asio::awaitable<std::optional<std::int32_t>> FreedesktopFileManager::ownerProcessID() {
  const auto reply = co_await callMethod(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         "GetConnectionUnixProcessID", g_variant_new("(s)", kBusName), "(u)",
                                         G_DBUS_CALL_FLAGS_NO_AUTO_START);
  if (!reply) co_return std::nullopt;
  guint32 processID = 0;
  g_variant_get(reply.get(), "(u)", &processID);
  co_return static_cast<std::int32_t>(processID);
}

}  // namespace wayfern
