#pragma once
// Opens a checked address from a conversation with the desktop's default handler for it; nothing is
// awaited. Main thread.
#include "app/conversation/attachment_values/conversation_external_url_opening.hpp"

namespace wayfern {

class MacOSConversationExternalURLOpener final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const ConversationExternalURLRequest& request) override;
};

}  // namespace wayfern
