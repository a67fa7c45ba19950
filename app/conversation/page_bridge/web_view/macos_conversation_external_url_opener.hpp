#pragma once
// Opens a checked link with the desktop's default handler for https addresses.
#include "app/conversation/attachments/conversation_external_url_opening.hpp"

namespace wayfern {

class MacOSConversationExternalURLOpener final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const std::string& url) override;
};

}  // namespace wayfern
