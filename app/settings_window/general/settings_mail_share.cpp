#include "app/settings_window/general/settings_mail_share.hpp"

#include <gio/gio.h>

#include "app/settings_window/general/settings_uri_launch.hpp"

namespace wayfern {

std::string settingsMailShareURI(std::string_view text) {
  const std::string body(text);
  gchar* escaped = g_uri_escape_string(body.c_str(), nullptr, FALSE);
  std::string uri = std::string("mailto:?body=") + escaped;
  g_free(escaped);
  return uri;
}

std::function<void(const std::string&)> settingsMailShareAction() {
  GAppInfo* mail = g_app_info_get_default_for_uri_scheme("mailto");
  if (!mail) return {};
  g_object_unref(mail);
  return [](const std::string& text) { launchSettingsURI(settingsMailShareURI(text), "the mail application"); };
}

}  // namespace wayfern
