#pragma once
// Opens an address from a conversation page (a link, an MCP server's elicitation) in the person's
// default browser, after the external-address checks; throws nothing, answers the failure instead.
#include <expected>

#include "app/shared_values/conversation_external_url.hpp"

namespace wayfern {

class ConversationExternalURLOpening {
 public:
  virtual ~ConversationExternalURLOpening() = default;
  virtual std::expected<void, ConversationExternalURLOpenFailure> open(const ConversationExternalURLRequest& request) = 0;
};

}  // namespace wayfern
