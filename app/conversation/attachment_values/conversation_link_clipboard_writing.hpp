#pragma once
// Puts a conversation link on the clipboard after the external-address checks. Main thread; fails only
// with its own failure, throws nothing.
#include <expected>
#include <string>

#include "app/conversation/attachment_values/conversation_link_clipboard_write_failure.hpp"
#include "app/shared_values/conversation_external_url.hpp"

namespace wayfern {

class ConversationLinkClipboardWriting {
 public:
  virtual ~ConversationLinkClipboardWriting() = default;
  // The checked address that is now on the clipboard.
  virtual std::expected<std::string, ConversationLinkClipboardWriteFailure> write(
      const ConversationExternalURLRequest& request) = 0;
};

}  // namespace wayfern
