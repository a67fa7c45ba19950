#include "platform/desktop/gsettings/desktop_settings.hpp"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

namespace platform {

namespace {

GSettings* asSettings(const std::shared_ptr<void>& settings) { return static_cast<GSettings*>(settings.get()); }

}  // namespace

BooleanDesktopSetting::BooleanDesktopSetting(std::shared_ptr<void> settings, std::string key)
    : settings_(std::move(settings)), key_(std::move(key)) {}

bool BooleanDesktopSetting::value() const { return g_settings_get_boolean(asSettings(settings_), key_.c_str()) != FALSE; }

std::optional<bool> BooleanDesktopSetting::storedValue() const {
  GVariant* stored = g_settings_get_user_value(asSettings(settings_), key_.c_str());
  if (stored == nullptr) return std::nullopt;
  const bool value = g_variant_get_boolean(stored) != FALSE;
  g_variant_unref(stored);
  return value;
}

bool BooleanDesktopSetting::setValue(bool value) {
  const bool written = g_settings_set_boolean(asSettings(settings_), key_.c_str(), value ? TRUE : FALSE) != FALSE;
  // Other programs see the change before this returns.
  g_settings_sync();
  return written;
}

void BooleanDesktopSetting::reset() {
  g_settings_reset(asSettings(settings_), key_.c_str());
  g_settings_sync();
}

DesktopSettings::DesktopSettings() {
  if (GSettingsSchemaSource* installed = g_settings_schema_source_get_default()) source_ = g_settings_schema_source_ref(installed);
}

DesktopSettings::DesktopSettings(const std::filesystem::path& schemaDirectory, const std::filesystem::path& keyFile) {
  source_ = g_settings_schema_source_new_from_directory(schemaDirectory.c_str(), nullptr, TRUE, nullptr);
  backend_ = g_keyfile_settings_backend_new(keyFile.c_str(), "/", nullptr);
}

DesktopSettings::~DesktopSettings() {
  if (source_ != nullptr) g_settings_schema_source_unref(static_cast<GSettingsSchemaSource*>(source_));
  if (backend_ != nullptr) g_object_unref(backend_);
}

std::optional<BooleanDesktopSetting> DesktopSettings::boolean(std::string_view schemaID, std::string_view key) const {
  if (source_ == nullptr) return std::nullopt;
  const std::string id(schemaID);
  const std::string name(key);
  GSettingsSchema* schema = g_settings_schema_source_lookup(static_cast<GSettingsSchemaSource*>(source_), id.c_str(), TRUE);
  if (schema == nullptr) return std::nullopt;
  bool isBoolean = false;
  if (g_settings_schema_has_key(schema, name.c_str()) != FALSE) {
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, name.c_str());
    isBoolean = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_BOOLEAN) != FALSE;
    g_settings_schema_key_unref(schemaKey);
  }
  std::shared_ptr<void> settings;
  if (isBoolean) {
    settings.reset(g_settings_new_full(schema, static_cast<GSettingsBackend*>(backend_), nullptr), g_object_unref);
  }
  g_settings_schema_unref(schema);
  if (!settings) return std::nullopt;
  return BooleanDesktopSetting(std::move(settings), name);
}

}  // namespace platform
