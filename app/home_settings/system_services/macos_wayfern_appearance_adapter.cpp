#include "app/home_settings/system_services/macos_wayfern_appearance_adapter.hpp"

#include <gtk/gtk.h>

#include <optional>

#include "platform/main_loop/main_context.hpp"

namespace wayfern {
namespace {

constexpr int kPortalReadTimeoutMilliseconds = 2000;
constexpr const char* kPreferDarkProperty = "gtk-application-prefer-dark-theme";
// Where a desktop without the portal keeps its colour scheme, when its schema is installed.
constexpr const char* kDesktopInterfaceSchema = "org.gnome.desktop.interface";

// The portal's colour scheme: 1 prefers dark, 2 prefers light, 0 (or anything else) has no preference.
std::optional<bool> prefersDark(GVariant* value) {
  // Older portals wrap the value once more.
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* unwrapped = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = unwrapped;
  }
  std::optional<bool> dark;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
    const guint32 scheme = g_variant_get_uint32(inner);
    if (scheme == 1) dark = true;
    if (scheme == 2) dark = false;
  }
  g_variant_unref(inner);
  return dark;
}

// The desktop setting's colour scheme: "prefer-dark", "prefer-light" or "default" (no preference).
std::optional<bool> prefersDark(GSettings* settings) {
  gchar* scheme = g_settings_get_string(settings, MacOSWayfernAppearanceAdapter::kColorSchemeKey);
  std::optional<bool> dark;
  if (g_strcmp0(scheme, "prefer-dark") == 0) dark = true;
  if (g_strcmp0(scheme, "prefer-light") == 0) dark = false;
  g_free(scheme);
  return dark;
}

}  // namespace

// Lives on the GLib main context: the theme last applied and, once followSystem was asked for, the
// desktop's colour scheme and its change signal.
class MacOSWayfernAppearanceAdapter::Follower : public std::enable_shared_from_this<Follower> {
 public:
  ~Follower() {
    if (desktopSettings_) g_object_unref(desktopSettings_);
    if (connection_) {
      if (subscription_) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
      g_object_unref(connection_);
    }
  }

  void apply(WayfernTheme theme) {
    theme_ = theme;
    if (theme == WayfernTheme::followSystem && !following_) follow();
    show();
  }

 private:
  using Weak = std::weak_ptr<Follower>;

  void show() const {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    if (theme_ == WayfernTheme::followSystem && !systemPrefersDark_) {
      gtk_settings_reset_property(settings, kPreferDarkProperty);
      return;
    }
    const bool dark = theme_ == WayfernTheme::followSystem ? *systemPrefersDark_ : theme_ == WayfernTheme::dark;
    g_object_set(settings, kPreferDarkProperty, dark ? TRUE : FALSE, nullptr);
  }

  void systemSchemeChanged(std::optional<bool> dark) {
    systemPrefersDark_ = dark;
    if (theme_ == WayfernTheme::followSystem) show();
  }

  void follow() {
    following_ = true;
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, &Follower::busReady, new Weak(weak_from_this()));
  }

  static void busReady(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Weak> weak(static_cast<Weak*>(data));
    GDBusConnection* connection = g_bus_get_finish(result, nullptr);
    const auto follower = weak->lock();
    if (!follower || !connection) {
      if (connection) g_object_unref(connection);
      return;  // no session bus: GTK's default stands
    }
    follower->connection_ = connection;
    follower->subscription_ = g_dbus_connection_signal_subscribe(
        connection, kPortalService, kSettingsInterface, "SettingChanged", kPortalPath, kAppearanceNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, &Follower::settingChanged, new Weak(*weak),
        [](gpointer held) { delete static_cast<Weak*>(held); });
    g_dbus_connection_call(connection, kPortalService, kPortalPath, kSettingsInterface, "Read",
                           g_variant_new("(ss)", kAppearanceNamespace, kColorSchemeKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, kPortalReadTimeoutMilliseconds, nullptr,
                           &Follower::schemeRead, new Weak(*weak));
  }

  static void schemeRead(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Weak> weak(static_cast<Weak*>(data));
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (!reply) {
      if (const auto follower = weak->lock()) follower->followDesktopSettings();
      return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (const auto follower = weak->lock()) follower->systemSchemeChanged(prefersDark(value));
    g_variant_unref(value);
    g_variant_unref(reply);
  }

  static void settingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* group = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &group, &key, &value);
    if (g_strcmp0(group, kAppearanceNamespace) == 0 && g_strcmp0(key, kColorSchemeKey) == 0) {
      if (const auto follower = static_cast<Weak*>(data)->lock()) follower->systemSchemeChanged(prefersDark(value));
    }
    g_variant_unref(value);
  }

  // No portal answered: the desktop's own setting where its schema exists, else GTK's default stands.
  void followDesktopSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kDesktopInterfaceSchema, TRUE) : nullptr;
    if (!schema) return;
    const bool hasKey = g_settings_schema_has_key(schema, kColorSchemeKey);
    g_settings_schema_unref(schema);
    if (!hasKey) return;
    desktopSettings_ = g_settings_new(kDesktopInterfaceSchema);
    g_signal_connect_data(desktopSettings_, "changed::color-scheme", G_CALLBACK(&Follower::desktopSettingChanged),
                          new Weak(weak_from_this()),
                          [](gpointer held, GClosure*) { delete static_cast<Weak*>(held); }, GConnectFlags{});
    systemSchemeChanged(prefersDark(desktopSettings_));
  }

  static void desktopSettingChanged(GSettings* settings, gchar*, gpointer data) {
    if (const auto follower = static_cast<Weak*>(data)->lock()) follower->systemSchemeChanged(prefersDark(settings));
  }

  WayfernTheme theme_ = WayfernTheme::followSystem;
  bool following_ = false;
  std::optional<bool> systemPrefersDark_;
  GDBusConnection* connection_ = nullptr;
  guint subscription_ = 0;
  GSettings* desktopSettings_ = nullptr;
};

MacOSWayfernAppearanceAdapter::MacOSWayfernAppearanceAdapter() : follower_(std::make_shared<Follower>()) {}

// The follower goes on the main context, after any change still queued for it.
MacOSWayfernAppearanceAdapter::~MacOSWayfernAppearanceAdapter() {
  platform::runOnMainContext([follower = std::move(follower_)]() mutable { follower.reset(); });
}

void MacOSWayfernAppearanceAdapter::applyTheme(WayfernTheme theme) {
  platform::runOnMainContext([follower = follower_, theme] { follower->apply(theme); });
}

}  // namespace wayfern
