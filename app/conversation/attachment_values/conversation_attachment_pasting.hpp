#pragma once
// Reads one paste from the clipboard or from the last drop, with the files the page declared for it.
// Main thread; every problem is a `failed` outcome. On X11 the clipboard's owner is another program, so
// the read is awaited (each format with a short bound of its own) before anything else of the command.
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_attachment_paste_outcome.hpp"

namespace wayfern {

class ConversationAttachmentPasting {
 public:
  virtual ~ConversationAttachmentPasting() = default;
  virtual boost::asio::awaitable<ConversationAttachmentPasteOutcome> readPaste(
      ConversationAttachmentPasteSource source, std::vector<ConversationAttachmentPasteFile> declaredFiles) = 0;
};

}  // namespace wayfern
