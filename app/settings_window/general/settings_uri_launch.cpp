#include "app/settings_window/general/settings_uri_launch.hpp"

#include <gio/gio.h>

#include <memory>

#include "platform/system_log.hpp"

namespace wayfern {

void launchSettingsURI(const std::string& uri, std::string what) {
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<std::string> launched(static_cast<std::string*>(data));
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
          platform::SystemLog::process().write("Corvane Talvo settings: " + *launched + " cannot be opened: " +
                                               (error ? error->message : "unknown reason"));
          g_clear_error(&error);
        }
      },
      new std::string(std::move(what)));
}

}  // namespace wayfern
