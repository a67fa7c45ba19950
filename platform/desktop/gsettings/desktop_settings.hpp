#pragma once
// DesktopSettings: boolean keys of the desktop's settings (GSettings). A key whose schema is not
// installed, or that the schema does not hold as a boolean, opens as nothing instead of ending the
// process as GIO would.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class BooleanDesktopSetting {
 public:
  // The value in effect: the one stored, else the schema's default.
  bool value() const;
  // The stored value; nothing when none is stored and the default applies.
  std::optional<bool> storedValue() const;
  // False when the key is locked down (not writable).
  bool setValue(bool value);
  // Drops the stored value, so the default applies again.
  void reset();

 private:
  friend class DesktopSettings;
  BooleanDesktopSetting(std::shared_ptr<void> settings, std::string key);

  // The GSettings object, released with g_object_unref.
  std::shared_ptr<void> settings_;
  std::string key_;
};

class DesktopSettings {
 public:
  // The desktop's own: its installed schemas and its settings store.
  DesktopSettings();
  // The schemas compiled in `schemaDirectory`, with the values kept in the key file `keyFile`: a store
  // of its own, apart from the desktop's.
  DesktopSettings(const std::filesystem::path& schemaDirectory, const std::filesystem::path& keyFile);
  ~DesktopSettings();
  DesktopSettings(const DesktopSettings&) = delete;
  DesktopSettings& operator=(const DesktopSettings&) = delete;

  std::optional<BooleanDesktopSetting> boolean(std::string_view schema, std::string_view key) const;

 private:
  // GSettingsSchemaSource (null when the schema folder holds no compiled schemas) and GSettingsBackend
  // (null for the desktop's own store).
  void* source_ = nullptr;
  void* backend_ = nullptr;
};

}  // namespace platform
