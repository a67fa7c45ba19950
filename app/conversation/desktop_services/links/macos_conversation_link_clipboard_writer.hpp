#pragma once
// Puts a checked conversation link on a GTK clipboard (the display's CLIPBOARD selection in the
// application) as plain text, after clearing what it held. Main thread.
#include "app/conversation/attachment_values/conversation_link_clipboard_writing.hpp"

typedef struct _GdkClipboard GdkClipboard;

namespace wayfern {

class MacOSConversationLinkClipboardWriter final : public ConversationLinkClipboardWriting {
 public:
  // The clipboard of the default display.
  MacOSConversationLinkClipboardWriter();
  // Holds a reference to `pasteboard` while it lives.
  explicit MacOSConversationLinkClipboardWriter(GdkClipboard* pasteboard);
  ~MacOSConversationLinkClipboardWriter() override;
  MacOSConversationLinkClipboardWriter(const MacOSConversationLinkClipboardWriter&) = delete;
  MacOSConversationLinkClipboardWriter& operator=(const MacOSConversationLinkClipboardWriter&) = delete;

  std::expected<std::string, ConversationLinkClipboardWriteFailure> write(
      const ConversationExternalURLRequest& request) override;

 private:
  GdkClipboard* pasteboard_ = nullptr;
};

}  // namespace wayfern
