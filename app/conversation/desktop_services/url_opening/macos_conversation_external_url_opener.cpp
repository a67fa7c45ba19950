#include "app/conversation/desktop_services/url_opening/macos_conversation_external_url_opener.hpp"

#include "app/conversation/desktop_services/url_opening/default_handler_launch.hpp"

namespace wayfern {

std::expected<void, ConversationExternalURLOpenFailure> MacOSConversationExternalURLOpener::open(
    const ConversationExternalURLRequest& request) {
  const auto checked = validateConversationExternalURL(request);
  if (!checked) return std::unexpected(checked.error());
  if (!launchDefaultHandler(*checked)) return std::unexpected(ConversationExternalURLOpenFailure::systemOpenRejected);
  return {};
}

}  // namespace wayfern
