#include "app/settings_window/general/settings_login_items.hpp"

#include <gio/gio.h>

#include <string>

#include "app/settings_window/general/settings_uri_launch.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

void openSettingsLoginItems(const std::filesystem::path& autostartDirectory) {
  if (g_mkdir_with_parents(autostartDirectory.c_str(), 0700) != 0) {
    platform::SystemLog::process().write("Corvane Talvo settings: the autostart folder " + autostartDirectory.string() +
                                         " cannot be made: " + g_strerror(errno));
    return;
  }
  GFile* folder = g_file_new_for_path(autostartDirectory.c_str());
  gchar* uri = g_file_get_uri(folder);
  launchSettingsURI(uri, "the login items");
  g_free(uri);
  g_object_unref(folder);
}

}  // namespace wayfern
