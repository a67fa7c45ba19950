#include "app/conversation/page_bridge/web_view/macos_conversation_external_url_opener.hpp"

#include <gio/gio.h>

namespace wayfern {

std::expected<void, ConversationExternalURLOpenFailure> MacOSConversationExternalURLOpener::open(
    const std::string& url) {
  const auto checked = validateConversationExternalURL({ConversationExternalURLSource{ConversationExternalURLSource::Markdown{}}, url});
  if (!checked) return std::unexpected(checked.error());
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(checked->c_str(), nullptr, &error)) {
    g_clear_error(&error);
    return std::unexpected(ConversationExternalURLOpenFailure::systemOpenRejected);
  }
  return {};
}

}  // namespace wayfern
