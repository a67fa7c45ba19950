#include "app/conversation/history_catalog/application_icons/application_icon_lookup.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <string>

#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"

namespace wayfern {

std::optional<ApplicationIcon> DesktopEntryApplicationIconLookup::iconOf(std::string_view bundleIdentifier) const {
  if (!ConversationHistoryApplicationIdentifier::init(bundleIdentifier)) return std::nullopt;
  const std::string desktopFileID = std::string(bundleIdentifier) + ".desktop";
  GDesktopAppInfo* application = g_desktop_app_info_new(desktopFileID.c_str());
  if (!application) return std::nullopt;
  // A hidden entry is one the user deleted.
  if (g_desktop_app_info_get_is_hidden(application)) {
    g_object_unref(application);
    return std::nullopt;
  }
  GIcon* icon = g_app_info_get_icon(G_APP_INFO(application));  // owned by the application info
  auto result = icon ? ApplicationIcon::adopt(G_ICON(g_object_ref(icon)))
                     : ApplicationIcon::adopt(g_themed_icon_new(std::string(kGenericApplicationIconName).c_str()));
  g_object_unref(application);
  return result;
}

}  // namespace wayfern
