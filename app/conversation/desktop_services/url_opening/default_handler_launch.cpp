#include "app/conversation/desktop_services/url_opening/default_handler_launch.hpp"

#include <gio/gio.h>

namespace wayfern {

bool launchDefaultHandler(const std::string& uri) {
  GError* error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  // The caller's failure says the system refused; GIO's reason adds nothing the page can act on.
  g_clear_error(&error);
  return launched;
}

}  // namespace wayfern
