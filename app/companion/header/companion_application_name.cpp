#include "app/companion/header/companion_application_name.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace wayfern {
namespace {

// The locale desktop entries name the language by: "zh_CN", "pt_BR", "ar".
std::string desktopEntryLocale(WayfernLanguage language) {
  switch (language) {
    case WayfernLanguage::simplifiedChinese: return "zh_CN";
    case WayfernLanguage::traditionalChinese: return "zh_TW";
    default: break;
  }
  std::string locale(localeIdentifier(language));
  std::ranges::replace(locale, '-', '_');
  return locale;
}

struct CompanionKeyFileRelease {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

}  // namespace

std::optional<std::string> companionApplicationName(const std::string& desktopEntryIdentifier, WayfernLanguage language,
                                                    const platform::DesktopEntryDirectories& entries) {
  const auto entry = entries.withIdentifier(desktopEntryIdentifier);
  if (!entry) return std::nullopt;
  std::unique_ptr<GKeyFile, CompanionKeyFileRelease> file(g_key_file_new());
  if (!g_key_file_load_from_file(file.get(), entry->path.c_str(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) return std::nullopt;
  // GLib tries the locale ("pt_BR"), then its language ("pt"), then the untranslated Name.
  gchar* name = g_key_file_get_locale_string(file.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME,
                                             desktopEntryLocale(language).c_str(), nullptr);
  if (name == nullptr) return std::nullopt;
  std::string text(name);
  g_free(name);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace wayfern
