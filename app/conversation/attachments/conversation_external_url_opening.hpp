#pragma once
// Opens a link from a conversation page in the person's default browser, after the external-address
// checks; throws nothing, answers the failure instead.
#include <expected>
#include <string>

#include "app/shared_values/conversation_external_url.hpp"

namespace wayfern {

class ConversationExternalURLOpening {
 public:
  virtual ~ConversationExternalURLOpening() = default;
  virtual std::expected<void, ConversationExternalURLOpenFailure> open(const std::string& url) = 0;
};

}  // namespace wayfern
